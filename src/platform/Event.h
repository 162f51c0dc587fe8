// An event that threads wait on with a time-out: manual-reset (stays set until Reset, wakes
// every waiter) or auto-reset (one successful wait consumes it). Thread-safe; not copyable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ov::platform {

class Event {
 public:
  enum class Mode { kManualReset, kAutoReset };

  explicit Event(Mode mode, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // True when the event is set now; does not consume an auto-reset event.
  bool IsSet() const;

  // True when the event was (or became) set within the time-out; an auto-reset event is then
  // cleared again. A zero time-out only tests.
  bool Wait(std::chrono::milliseconds timeout);
  void Wait();

 private:
  const Mode m_mode;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_set;
};

}  // namespace ov::platform
