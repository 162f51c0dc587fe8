#include "platform/Cancellation.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ov::platform {

namespace {

thread_local const CancelSource* t_current = nullptr;

}  // namespace

CancelSource::CancelSource() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSource::~CancelSource() {
  if (m_fd >= 0) ::close(m_fd);
}

void CancelSource::Cancel() {
  // The flag first: a wait that starts after the poll saw nothing still sees the flag.
  if (m_cancelled.exchange(true, std::memory_order_acq_rel)) return;
  if (m_fd < 0) return;
  const uint64_t one = 1;
  ssize_t n;
  do {
    n = ::write(m_fd, &one, sizeof(one));
  } while (n < 0 && errno == EINTR);
}

CancelScope::CancelScope(const CancelSource& source) : m_previous(t_current) {
  t_current = &source;
}

CancelScope::~CancelScope() { t_current = m_previous; }

const CancelSource* CurrentCancelSource() { return t_current; }

bool IsCurrentWaitCancelled() { return t_current != nullptr && t_current->IsCancelled(); }

}  // namespace ov::platform
