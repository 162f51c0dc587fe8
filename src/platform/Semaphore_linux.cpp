#include "platform/Semaphore.h"

#include "platform/WaitDeadline.h"

namespace ov::platform {

Semaphore::Semaphore(long initial, long maximum) : m_maximum(maximum), m_count(initial) {}

bool Semaphore::Acquire(std::chrono::milliseconds timeout) {
  const auto deadline = WaitDeadline(timeout);
  std::unique_lock lock(m_mutex);
  if (!m_released.wait_until(lock, deadline, [this] { return m_count > 0; })) {
    return false;
  }
  --m_count;
  return true;
}

void Semaphore::Acquire() {
  std::unique_lock lock(m_mutex);
  m_released.wait(lock, [this] { return m_count > 0; });
  --m_count;
}

bool Semaphore::Release(long count) {
  // Notifying under the mutex lets a waiter destroy the semaphore as soon as its wait returns.
  std::lock_guard lock(m_mutex);
  if (count <= 0 || count > m_maximum - m_count) {
    return false;
  }
  m_count += count;
  if (count == 1) {
    m_released.notify_one();
  } else {
    m_released.notify_all();
  }
  return true;
}

long Semaphore::Count() const {
  std::lock_guard lock(m_mutex);
  return m_count;
}

}  // namespace ov::platform
