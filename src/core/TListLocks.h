// TListLocks: takes any subset of the manager's seven list locks, each for reading or writing,
// and the log semaphore where the shutdown barrier needs it, always in the one global order and
// with one time-out per wait (or none). A failed wait gives back everything the guard took and
// names the lock it could not have; the rest is released in reverse order at the end of the
// scope. A guard belongs to one thread; the locks it takes (TListLocks::TSet) are shared.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "foundation/TReadWriteLock.h"
#include "platform/Semaphore.h"

namespace ov {

class TListLocks {
 public:
  // The global order: a thread that holds one of these waits without limit only for a later
  // one. A wait out of this order needs a time-out (Debug builds abort otherwise).
  enum TLock : uint8_t {
    kOperators,
    kOperatorGroups,
    kActionLists,
    kDependencyTrees,
    kObjects,
    kScheduler,
    kLogSemaphore,
    kReports,
  };
  static constexpr int kLockCount = kReports + 1;
  enum TMode : uint8_t { kRead, kWrite };
  struct TRequest {
    TLock lock;
    TMode mode;
  };

  // The list locks themselves, ranked in the global order, and the log semaphore they share
  // the order with. Owned by the manager; a test may make its own. Thread-safe.
  class TSet {
   public:
    explicit TSet(platform::Semaphore& logSemaphore);
    TSet(const TSet&) = delete;
    TSet& operator=(const TSet&) = delete;

    // REQUIRES: lock != kLogSemaphore.
    TReadWriteLock& Get(TLock lock) { return m_locks[lock]; }
    platform::Semaphore& GetLogSemaphore() { return m_logSemaphore; }

   private:
    std::array<TReadWriteLock, kLockCount> m_locks;  // the kLogSemaphore slot stays unused
    platform::Semaphore& m_logSemaphore;
  };

  // Nothing is taken until Lock. A lock named twice is taken once, as a writer if either
  // request writes.
  TListLocks(TSet& set, std::initializer_list<TRequest> requests);
  ~TListLocks() { Unlock(); }
  TListLocks(const TListLocks&) = delete;
  TListLocks& operator=(const TListLocks&) = delete;

  // Adds a lock to take at the next Lock. REQUIRES: nothing of a later rank is held.
  TListLocks& Add(TLock lock, TMode mode);
  // Takes every requested lock not held yet, in the global order, each within timeoutMs
  // (TReadWriteLock::kInfinite: no limit). False when one is not had: everything the guard
  // held is released and GetFailedLock names the one it waited for in vain.
  bool Lock(uint32_t timeoutMs);
  // Releases everything held, in reverse order.
  void Unlock();
  // Releases one lock early; it stays requested and the next Lock takes it again.
  void Unlock(TLock lock);
  bool IsHeld(TLock lock) const { return m_held[lock]; }
  // The lock of the last failed Lock; empty after a Lock that succeeded.
  std::optional<TLock> GetFailedLock() const { return m_failed; }

  // "objects lock", "log semaphore", ...: the names the lock order and its messages use.
  static const char* GetName(TLock lock);

 private:
  bool Take(TLock lock, uint32_t timeoutMs);
  void Release(TLock lock);

  TSet& m_set;
  std::array<bool, kLockCount> m_requested{};
  std::array<TMode, kLockCount> m_modes{};
  std::array<bool, kLockCount> m_held{};
  std::optional<TLock> m_failed;
};

}  // namespace ov
