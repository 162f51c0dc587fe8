// TWriteGuard: holds a TReadWriteLock for writing for the guard's scope and releases it only
// when it was taken. Belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/TReadWriteLock.h"

namespace ov {

class TWriteGuard {
 public:
  explicit TWriteGuard(TReadWriteLock* lock) : m_lock(lock) {}
  explicit TWriteGuard(TReadWriteLock& lock) : m_lock(&lock) {}
  TWriteGuard(const TWriteGuard&) = delete;
  TWriteGuard& operator=(const TWriteGuard&) = delete;
  virtual ~TWriteGuard() { Unlock(); }

  // True when the write lock was taken within timeoutMs (TReadWriteLock::kInfinite: no limit).
  // A guard that already holds the lock returns true.
  bool Lock(uint32_t timeoutMs) {
    if (!m_held) m_held = m_lock != nullptr && m_lock->WriteLock(timeoutMs);
    return m_held;
  }
  // Gives the lock back early; nothing when it is not held.
  void Unlock() {
    if (!m_held) return;
    m_held = false;
    m_lock->WriteUnlock();
  }
  bool IsHeld() const { return m_held; }

 private:
  TReadWriteLock* m_lock;
  bool m_held = false;
};

}  // namespace ov
