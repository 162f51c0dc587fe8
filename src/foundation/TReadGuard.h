// TReadGuard: holds a TReadWriteLock for reading for the guard's scope and releases it only
// when it was taken. Belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/TReadWriteLock.h"

namespace ov {

class TReadGuard {
 public:
  // lockNow true waits without limit for the read lock.
  explicit TReadGuard(TReadWriteLock* lock, bool lockNow = false) : m_lock(lock) {
    if (lockNow) Lock(TReadWriteLock::kInfinite);
  }
  explicit TReadGuard(TReadWriteLock& lock, bool lockNow = false) : TReadGuard(&lock, lockNow) {}
  TReadGuard(const TReadGuard&) = delete;
  TReadGuard& operator=(const TReadGuard&) = delete;
  virtual ~TReadGuard() { Unlock(); }

  // True when the read lock was taken within timeoutMs (TReadWriteLock::kInfinite: no limit).
  // A guard that already holds the lock returns true.
  bool Lock(uint32_t timeoutMs) {
    if (!m_held) m_held = m_lock != nullptr && m_lock->ReadLock(timeoutMs);
    return m_held;
  }
  // Gives the lock back early; nothing when it is not held.
  void Unlock() {
    if (!m_held) return;
    m_held = false;
    m_lock->ReadUnlock();
  }
  bool IsHeld() const { return m_held; }

 private:
  TReadWriteLock* m_lock;
  bool m_held = false;
};

}  // namespace ov
