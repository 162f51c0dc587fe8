#include "core/TListLocks.h"

#include <chrono>

namespace ov {

namespace {

constexpr std::array<const char*, TListLocks::kLockCount> kNames = {
    "operators lock", "operator-groups lock", "action-lists lock", "dependency-trees lock",
    "objects lock",   "scheduler lock",       "log semaphore",     "reports lock",
};

}  // namespace

TListLocks::TSet::TSet(platform::Semaphore& logSemaphore) : m_logSemaphore(logSemaphore) {
  // Ranks start at 1: rank 0 is outside the order.
  for (size_t i = 0; i < m_locks.size(); ++i)
    m_locks[i].SetOrder(static_cast<int>(i) + 1, kNames[i]);
}

const char* TListLocks::GetName(TLock lock) { return kNames[lock]; }

TListLocks::TListLocks(TSet& set, std::initializer_list<TRequest> requests) : m_set(set) {
  for (const TRequest& request : requests) Add(request.lock, request.mode);
}

TListLocks& TListLocks::Add(TLock lock, TMode mode) {
  if (m_requested[lock] && m_modes[lock] == kWrite) return *this;
  m_requested[lock] = true;
  m_modes[lock] = mode;
  return *this;
}

bool TListLocks::Lock(uint32_t timeoutMs) {
  m_failed.reset();
  for (int i = 0; i < kLockCount; ++i) {
    const TLock lock = static_cast<TLock>(i);
    if (!m_requested[lock] || m_held[lock]) continue;
    if (!Take(lock, timeoutMs)) {
      m_failed = lock;
      Unlock();
      return false;
    }
  }
  return true;
}

bool TListLocks::Take(TLock lock, uint32_t timeoutMs) {
  bool taken;
  if (lock == kLogSemaphore) {
    platform::Semaphore& semaphore = m_set.GetLogSemaphore();
    if (timeoutMs == TReadWriteLock::kInfinite) {
      semaphore.Acquire();
      taken = true;
    } else {
      taken = semaphore.Acquire(std::chrono::milliseconds(timeoutMs));
    }
  } else if (m_modes[lock] == kWrite) {
    taken = m_set.Get(lock).WriteLock(timeoutMs);
  } else {
    taken = m_set.Get(lock).ReadLock(timeoutMs);
  }
  m_held[lock] = taken;
  return taken;
}

void TListLocks::Release(TLock lock) {
  if (!m_held[lock]) return;
  m_held[lock] = false;
  if (lock == kLogSemaphore) {
    m_set.GetLogSemaphore().Release();
  } else if (m_modes[lock] == kWrite) {
    m_set.Get(lock).WriteUnlock();
  } else {
    m_set.Get(lock).ReadUnlock();
  }
}

void TListLocks::Unlock() {
  for (int i = kLockCount - 1; i >= 0; --i) Release(static_cast<TLock>(i));
}

void TListLocks::Unlock(TLock lock) { Release(lock); }

}  // namespace ov
