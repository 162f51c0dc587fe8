// An event one thread sets to wake another's wait (an eventfd): it stays set until Reset,
// and a WaitSet that holds it returns as soon as it is set. Stands in for the event object
// a Windows server hands to WSAWaitForMultipleEvents beside its sockets. Thread-safe once
// opened; Open and Close from the owning thread only.
#pragma once

#include <chrono>

#include "platform/Error.h"

namespace ov::platform {

class WakeEvent {
 public:
  WakeEvent() = default;
  ~WakeEvent() { Close(); }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // Makes the descriptor (not set); an event opened before is closed first.
  Error Open();
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is (or becomes) set within the time-out.
  bool Wait(std::chrono::milliseconds timeout) const;

  // The descriptor, for a WaitSet; -1 when closed.
  int Handle() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace ov::platform
