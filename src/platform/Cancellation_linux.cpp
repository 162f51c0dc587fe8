#include "platform/Cancellation.h"

namespace ov::platform {

namespace {

thread_local const CancelSource* t_current = nullptr;

}  // namespace

// Without a descriptor (none could be made) the waits still see the flag as they begin.
CancelSource::CancelSource() { (void)m_event.Open(); }

void CancelSource::Cancel() {
  // The flag first: a wait that starts after the poll saw nothing still sees the flag.
  if (m_cancelled.exchange(true, std::memory_order_acq_rel)) return;
  m_event.Set();
}

CancelScope::CancelScope(const CancelSource& source) : m_previous(t_current) {
  t_current = &source;
}

CancelScope::~CancelScope() { t_current = m_previous; }

const CancelSource* CurrentCancelSource() { return t_current; }

bool IsCurrentWaitCancelled() { return t_current != nullptr && t_current->IsCancelled(); }

}  // namespace ov::platform
