// TReadWriteLock: many readers or one writer, every wait with a time-out chosen by the caller
// (kInfinite waits without limit), so a thread that cannot get a lock gives up, logs and skips
// its work instead of hanging. Taken through TReadGuard and TWriteGuard. Thread-safe.
//
// The lock is not re-entrant: a thread that already holds it (for reading or writing) and asks
// for it again is refused at once. Nesting is a caller's error; refusing it keeps it from
// becoming a deadlock. A lock is given back by the thread that took it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ov {

class TReadWriteLock {
 public:
  // The time-out that waits without limit.
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  TReadWriteLock() = default;
  TReadWriteLock(const TReadWriteLock&) = delete;
  TReadWriteLock& operator=(const TReadWriteLock&) = delete;
  virtual ~TReadWriteLock() = default;

  // True when taken within timeoutMs milliseconds.
  bool ReadLock(uint32_t timeoutMs);
  void ReadUnlock();
  bool WriteLock(uint32_t timeoutMs);
  void WriteUnlock();

  // Threads holding the read lock now (for diagnostics and tests).
  int GetReaderCount() const { return m_readerCount.load(std::memory_order_relaxed); }

 private:
  // Waits on m_changed until ready() holds or the time-out ends; m_mutex is held.
  template <typename Ready>
  bool WaitFor(std::unique_lock<std::mutex>& held, uint32_t timeoutMs, Ready ready);

  // A mutex and a condition variable rather than std::shared_timed_mutex: its timed waits use
  // pthread_rwlock_clock*lock, which the thread sanitizer of our toolchain does not see, so
  // every test of a lock user would report false races.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_readers = 0;      // guarded by m_mutex
  bool m_writer = false;  // guarded by m_mutex
  std::atomic<int> m_readerCount{0};
};

}  // namespace ov
