// A program started from an argument vector (never through a shell), with standard input on
// /dev/null and its standard output and error collected, waited for with a time-out (in
// place of CreateProcess and waiting for the process handle). One owner; not thread-safe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

class ChildProcess {
 public:
  // Output beyond this many bytes per stream is dropped.
  static constexpr std::size_t kMaxOutput = 1 << 20;

  ChildProcess() = default;
  // Kills (SIGKILL) and reaps a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0], looked up on PATH when it holds no '/', with the given arguments and this
  // process's environment.
  // REQUIRES: !argv.empty(), no child started before by this object.
  Error Start(const std::vector<std::string>& argv);

  // True when the child has ended within the time-out (zero only tests).
  bool Wait(std::chrono::milliseconds timeout);
  void Wait();

  // Sends a signal to the running child; ESRCH once it has been reaped.
  Error Signal(int signal) const;
  pid_t Pid() const { return m_pid; }
  // What the child has written to standard output so far (readable while it runs).
  std::string OutputSoFar() const;

  // After Wait returned true: the exit code (0-255), or 128 + the signal that ended it.
  int ExitCode() const { return m_exitCode; }
  const std::string& Output() const { return m_output; }
  const std::string& ErrorOutput() const { return m_errorOutput; }

  // Starts argv, waits without limit and returns an error when the program could not be
  // started or ended with a non-zero code; the error's text then ends with the last line
  // the program wrote to standard error. Output goes to *output when given.
  static Error Run(const std::vector<std::string>& argv, std::string* output = nullptr);

 private:
  void Collect();

  pid_t m_pid = -1;
  bool m_ended = false;
  int m_exitCode = -1;
  int m_outFd = -1;
  int m_errFd = -1;
  std::string m_output;
  std::string m_errorOutput;
};

}  // namespace ov::platform
