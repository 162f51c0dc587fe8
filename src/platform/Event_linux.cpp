#include "platform/Event.h"

#include "platform/WaitDeadline.h"

namespace ov::platform {

Event::Event(Mode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set() {
  // Notifying under the mutex lets a waiter destroy the event as soon as its wait returns.
  std::lock_guard lock(m_mutex);
  m_set = true;
  // An auto-reset event releases a single waiter; waking them all would only make the others
  // go back to sleep.
  if (m_mode == Mode::kManualReset) {
    m_changed.notify_all();
  } else {
    m_changed.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = WaitDeadline(timeout);
  std::unique_lock lock(m_mutex);
  if (!m_changed.wait_until(lock, deadline, [this] { return m_set; })) {
    return false;
  }
  if (m_mode == Mode::kAutoReset) {
    m_set = false;
  }
  return true;
}

void Event::Wait() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_set; });
  if (m_mode == Mode::kAutoReset) {
    m_set = false;
  }
}

}  // namespace ov::platform
