#include "core/TThreadRegistry.h"

#include <utility>

namespace ov {

TThreadRegistry::TTicket::TTicket(TTicket&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)) {}

TThreadRegistry::TTicket& TThreadRegistry::TTicket::operator=(TTicket&& other) noexcept {
  if (this != &other) {
    Release();
    m_registry = std::exchange(other.m_registry, nullptr);
  }
  return *this;
}

void TThreadRegistry::TTicket::Release() {
  if (TThreadRegistry* registry = std::exchange(m_registry, nullptr)) registry->Leave();
}

TThreadRegistry::TTicket TThreadRegistry::Enter() {
  std::lock_guard lock(m_mutex);
  if (m_closed) return TTicket();
  ++m_count;
  return TTicket(this);
}

void TThreadRegistry::Close() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
}

bool TThreadRegistry::WaitUntilEmpty(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  return m_left.wait_for(lock, timeout, [this] { return m_count == 0; });
}

int TThreadRegistry::GetCount() const {
  std::lock_guard lock(m_mutex);
  return m_count;
}

void TThreadRegistry::Leave() {
  // Notify under the mutex: the waiter may destroy the registry as soon as it sees zero.
  std::lock_guard lock(m_mutex);
  // Waiters wait for none left only: a wake per leaving thread would cost a waiter a thread
  // switch for every test that ends.
  if (--m_count == 0) m_left.notify_all();
}

}  // namespace ov
