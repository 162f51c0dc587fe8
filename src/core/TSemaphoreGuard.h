// TSemaphoreGuard: holds one count of a platform::Semaphore for a scope (the log semaphore,
// the XML log's lock), released whatever happens inside. Not copyable; used by one thread.
#pragma once

#include <chrono>

#include "platform/Semaphore.h"

namespace ov {

class TSemaphoreGuard {
 public:
  // Waits without limit.
  explicit TSemaphoreGuard(platform::Semaphore& semaphore) : m_semaphore(semaphore), m_held(true) {
    m_semaphore.Acquire();
  }
  // Waits at most timeout; IsHeld tells whether the count was had.
  TSemaphoreGuard(platform::Semaphore& semaphore, std::chrono::milliseconds timeout)
      : m_semaphore(semaphore), m_held(semaphore.Acquire(timeout)) {}
  ~TSemaphoreGuard() { Release(); }
  TSemaphoreGuard(const TSemaphoreGuard&) = delete;
  TSemaphoreGuard& operator=(const TSemaphoreGuard&) = delete;

  bool IsHeld() const { return m_held; }
  void Release() {
    if (m_held) m_semaphore.Release();
    m_held = false;
  }

 private:
  platform::Semaphore& m_semaphore;
  bool m_held;
};

}  // namespace ov
