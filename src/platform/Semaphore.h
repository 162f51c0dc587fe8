// A counting semaphore with a maximum count and timed waits, used for the queues and for
// serialising the log. Thread-safe; not copyable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ov::platform {

class Semaphore {
 public:
  // REQUIRES: 0 <= initial <= maximum, maximum >= 1.
  Semaphore(long initial, long maximum);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Takes one count; true when one was free within the time-out (zero only tests).
  bool Acquire(std::chrono::milliseconds timeout);
  void Acquire();
  bool TryAcquire() { return Acquire(std::chrono::milliseconds(0)); }

  // Gives back `count` counts. False, changing nothing, when the count would pass the
  // maximum (releasing what was never taken) or count is not positive.
  bool Release(long count = 1);

  long Count() const;
  long Maximum() const { return m_maximum; }

 private:
  const long m_maximum;
  mutable std::mutex m_mutex;
  std::condition_variable m_released;
  long m_count;
};

}  // namespace ov::platform
