// TReadWriteLock: many readers or one writer, every wait with a time-out chosen by the caller
// (kInfinite waits without limit), so a thread that cannot get a lock gives up, logs and skips
// its work instead of hanging. Taken through TReadGuard and TWriteGuard. Thread-safe.
//
// The lock is not re-entrant: a thread that already holds it (for reading or writing) and asks
// for it again is refused at once. Nesting is a caller's error; refusing it keeps it from
// becoming a deadlock. A lock is given back by the thread that took it.
//
// A lock may be given a rank in a global order (SetOrder). In Debug builds a thread that waits
// without limit for a ranked lock while it holds one of a higher rank aborts, naming both: a
// wrong order then fails a test instead of deadlocking a server months later.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ov {

class TReadWriteLock {
 public:
  // The time-out that waits without limit.
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  TReadWriteLock() = default;
  TReadWriteLock(const TReadWriteLock&) = delete;
  TReadWriteLock& operator=(const TReadWriteLock&) = delete;
  ~TReadWriteLock() = default;

  // True when taken within timeoutMs milliseconds.
  bool ReadLock(uint32_t timeoutMs);
  void ReadUnlock();
  bool WriteLock(uint32_t timeoutMs);
  void WriteUnlock();

  // Threads holding the read lock now (for diagnostics and tests).
  int GetReaderCount() const {
    return static_cast<int>(m_state.load(std::memory_order_relaxed) & kReaderMask);
  }

  // How many locks of this kind the calling thread holds now. A thread that runs one piece of
  // work after another (a pooled worker) checks that none is left over between them.
  static int HeldByCallingThread();

  // Places the lock in the global order checked in Debug builds; rank 0 (the default) is
  // outside it. REQUIRES: called before any thread takes the lock; name outlives the lock.
  void SetOrder(int rank, const char* name) {
    Options().rank = rank;
    Options().name = name;
  }
  int GetRank() const { return m_options ? m_options->rank : 0; }
  const char* GetName() const { return m_options ? m_options->name : ""; }

  // A call the writer makes just before each write release, still holding the lock: the owner
  // of the guarded data brings what is derived from it up to date after any change. It must
  // not take this lock. REQUIRES: called before any thread takes the lock.
  void SetWriteReleaseHook(void (*hook)(void*), void* context) {
    Options().releaseHook = hook;
    Options().hookContext = context;
  }

 private:
  // Debug builds: aborts when timeoutMs waits without limit and the calling thread holds a
  // lock of a higher rank.
  void CheckOrder(uint32_t timeoutMs) const;
  static constexpr uint32_t kWriterBit = 0x80000000u;
  static constexpr uint32_t kReaderMask = 0x7FFFFFFFu;

  // One attempt without waiting: a reader enters when no writer holds the lock, a writer when
  // nobody holds it.
  bool TryRead();
  bool TryWrite();
  // Waits on the lock's parking pair until take() succeeds or the time-out ends; the clock is
  // read only here, after the first attempt failed.
  template <typename Take>
  bool WaitFor(uint32_t timeoutMs, Take take);
  // After a release: wakes the waiters, when there are any.
  void WakeWaiters();

  // The whole state in one word (writer bit, reader count), so that an uncontended lock or
  // release is one atomic operation. A thread that must wait parks on one of a fixed set of
  // mutex and condition variable pairs, picked by the lock's address and shared with other
  // locks: a server holds a lock per agent and per statistics series, and a pair of its own
  // (88 bytes) made most of each lock's size while almost none is ever waited for. (Not
  // std::shared_timed_mutex: its timed waits use pthread_rwlock_clock*lock, which the thread
  // sanitizer of our toolchain does not see, so every test of a lock user would report false
  // races.)
  std::atomic<uint32_t> m_state{0};
  // Threads parked for this lock now; a release with none touches no shared pair.
  std::atomic<int> m_waiters{0};
  // The rank and the release hook, which few locks have (the list locks, the agents'): kept
  // apart so that the many without them stay two words. Set before any thread takes the lock
  // and never changed after.
  struct TOptions {
    int rank = 0;
    const char* name = "";
    void (*releaseHook)(void*) = nullptr;
    void* hookContext = nullptr;
  };
  TOptions& Options() {
    if (!m_options) m_options = std::make_unique<TOptions>();
    return *m_options;
  }
  std::unique_ptr<TOptions> m_options;
};

}  // namespace ov
