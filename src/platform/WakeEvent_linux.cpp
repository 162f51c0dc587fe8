#include "platform/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/WaitSet.h"

namespace ov::platform {

Error WakeEvent::Open() {
  Close();
  // Non-blocking, so that Reset on an event that is not set returns at once.
  m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_fd < 0) return Error::FromErrno("eventfd", "", errno);
  return {};
}

void WakeEvent::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

void WakeEvent::Set() {
  if (m_fd < 0) return;
  const uint64_t one = 1;
  ssize_t n;
  do {
    n = ::write(m_fd, &one, sizeof(one));
  } while (n < 0 && errno == EINTR);
}

void WakeEvent::Reset() {
  if (m_fd < 0) return;
  uint64_t count = 0;
  ssize_t n;
  do {
    n = ::read(m_fd, &count, sizeof(count));
  } while (n < 0 && errno == EINTR);
}

bool WakeEvent::IsSet() const {
  // A look without waiting, so that a cancelled wait of the thread does not hide the event.
  if (m_fd < 0) return false;
  pollfd entry{m_fd, POLLIN, 0};
  int result;
  do {
    result = ::poll(&entry, 1, 0);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

bool WakeEvent::Wait(std::chrono::milliseconds timeout) const {
  if (m_fd < 0) return false;
  WaitSet set;
  set.Add(*this);
  std::size_t ready = 0;
  return !set.Wait(timeout, ready) && ready > 0;
}

}  // namespace ov::platform
