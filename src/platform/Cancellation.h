// A stop that reaches the waits of this layer: a CancelSource that one thread cancels (the
// manager's stop, say), put over the waits of a thread by a CancelScope that lives on that
// thread. Once the source is cancelled, every wait of the layer on such a thread
// (Socket::Wait, and with it connect, send and receive; WaitSet::Wait; the resolver's wait;
// Clock::Real().Sleep) ends at once with ECANCELED, and every later one fails before it waits.
// So a test stalled on a silent peer ends within moments of a stop rather than at its own
// time-out. The source is thread-safe; a scope belongs to the thread that made it.
#pragma once

#include <atomic>

#include "platform/WakeEvent.h"

namespace ov::platform {

class CancelSource {
 public:
  CancelSource();
  CancelSource(const CancelSource&) = delete;
  CancelSource& operator=(const CancelSource&) = delete;

  // Ends the waits under this source now and from now on; cannot be undone.
  void Cancel();
  bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
  // A descriptor that turns readable once cancelled (an eventfd), for a poll or an epoll set
  // of the caller's; -1 when it could not be made (the waits then see the stop only as they
  // begin).
  int Handle() const { return m_event.Handle(); }

 private:
  std::atomic<bool> m_cancelled{false};
  WakeEvent m_event;
};

// Puts the source over this thread's waits while the scope lives (the scope before it comes
// back after).
// REQUIRES: the source outlives the scope; made and destroyed on the same thread.
class CancelScope {
 public:
  explicit CancelScope(const CancelSource& source);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const CancelSource* m_previous;
};

// The source over this thread's waits, or null.
const CancelSource* CurrentCancelSource();
// True when the source over this thread's waits is cancelled.
bool IsCurrentWaitCancelled();

}  // namespace ov::platform
