#include "core/TFirstConnect.h"

#include <utility>

namespace ov {

namespace {

thread_local std::unique_ptr<TFirstConnect>* t_current = nullptr;

}  // namespace

void TAheadSlots::Release(bool afterFailure) {
  held.fetch_sub(1);
  if (afterFailure) heldAfterFailure.fetch_sub(1);
  // One request at a time: the road's look clears the flag before it counts.
  if (waiting.load() == 0 || pumpAsked.exchange(true)) return;
  std::lock_guard<std::mutex> hold(mutex);
  if (freed) freed();
}

TFirstConnect::~TFirstConnect() {
  if (heldAhead) heldAhead->Release(heldAfterFailure);
}

TFirstConnect::TScope::TScope(std::unique_ptr<TFirstConnect>& connect) : m_previous(t_current) {
  t_current = &connect;
}

TFirstConnect::TScope::~TScope() { t_current = m_previous; }

std::unique_ptr<TFirstConnect> TFirstConnect::Take(const platform::SocketAddress& peer) {
  if (t_current == nullptr || !*t_current) return nullptr;
  // An address changed since the test was made is connected anew by the kind.
  if ((*t_current)->peer.Text() != peer.Text()) return nullptr;
  return std::move(*t_current);
}

std::unique_ptr<TFirstConnect> TFirstConnect::TakeNamed(const std::string& hostName,
                                                        uint16_t port) {
  if (t_current == nullptr || !*t_current) return nullptr;
  if ((*t_current)->hostName.empty() || (*t_current)->hostName != hostName ||
      (*t_current)->port != port) {
    return nullptr;
  }
  return std::move(*t_current);
}

}  // namespace ov
