// Delivery of the process's stop signals (SIGTERM from the service manager, SIGINT from
// Ctrl+C) to ordinary code, in place of the service control handler and the console control
// handler: the signal handler only writes the signal number into a pipe, and a thread of its
// own reads it and calls the handler, which may therefore lock, print and wait.
// One instance per process at a time; Start and the destructor on one thread.
#pragma once

#include <signal.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

class Thread;

class ControlSignals {
 public:
  using Handler = std::function<void(int signal)>;

  ControlSignals(std::initializer_list<int> signals, Handler handler);
  // Stops the listening thread and puts back the previous handling of the signals.
  ~ControlSignals();
  ControlSignals(const ControlSignals&) = delete;
  ControlSignals& operator=(const ControlSignals&) = delete;

  // Installs the handlers and starts the listening thread. EBUSY when another instance is
  // active in this process.
  Error Start();

 private:
  void Listen();

  std::vector<int> m_signals;
  Handler m_handler;
  std::vector<struct sigaction> m_previous;
  int m_readFd = -1;
  int m_writeFd = -1;
  bool m_started = false;
  std::unique_ptr<Thread> m_thread;
};

}  // namespace ov::platform
