#include "platform/Socket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/Cancellation.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

Socket::Socket(int fd) : m_fd(fd) {
  if (m_fd < 0) return;
  const int flags = ::fcntl(m_fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    m_family = other.m_family;
    other.m_fd = -1;
    other.m_family = AF_UNSPEC;
  }
  return *this;
}

int Socket::Release() {
  const int fd = m_fd;
  m_fd = -1;
  m_family = AF_UNSPEC;
  return fd;
}

void Socket::Close() {
  if (m_fd >= 0) {
    // close is not retried after EINTR: the descriptor is gone either way on Linux.
    ::close(m_fd);
    m_fd = -1;
  }
  m_family = AF_UNSPEC;
}

Error Socket::Open(int family, int type) {
  Close();
  const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Error::FromErrno("socket", family == AF_INET6 ? "IPv6" : "IPv4", errno);
  }
  m_fd = fd;
  m_family = family;
  return {};
}

Error Socket::SetOption(int level, int option, const void* value, socklen_t length) {
  if (m_fd < 0) return Error(EBADF, "setsockopt: socket closed");
  if (::setsockopt(m_fd, level, option, value, length) != 0) {
    return Error::FromErrno("setsockopt", "", errno);
  }
  return {};
}

Error Socket::GetLocalAddress(SocketAddress& address) const {
  address = SocketAddress();
  if (m_fd < 0) return Error(EBADF, "getsockname: socket closed");
  sockaddr_storage local{};
  socklen_t length = sizeof(local);
  if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return Error::FromErrno("getsockname", "", errno);
  }
  address = SocketAddress(reinterpret_cast<const sockaddr*>(&local), length);
  return {};
}

uint16_t Socket::LocalPort() const {
  SocketAddress local;
  if (GetLocalAddress(local)) return 0;
  return local.Port();
}

Error Socket::Wait(Ready ready, std::chrono::milliseconds timeout) const {
  if (m_fd < 0) return Error(EBADF, "poll: socket closed");
  const short events = ready == Ready::kReadable ? POLLIN : POLLOUT;
  const auto deadline = WaitDeadline(timeout);
  // The thread's stop, when it has one, is waited on beside the socket.
  const CancelSource* cancel = CurrentCancelSource();
  for (;;) {
    if (cancel != nullptr && cancel->IsCancelled()) return Error(ECANCELED, "poll: cancelled");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int wait = left.count() <= 0       ? 0
                     : left.count() > INT_MAX ? INT_MAX
                                              : static_cast<int>(left.count());
    pollfd entries[2] = {{m_fd, events, 0}, {cancel != nullptr ? cancel->Handle() : -1, POLLIN, 0}};
    const int result = ::poll(entries, entries[1].fd >= 0 ? 2 : 1, wait);
    if (result > 0 && entries[0].revents == 0) continue;  // the stop: reported above
    if (result > 0) return {};
    if (result < 0 && errno != EINTR) return Error::FromErrno("poll", "", errno);
    if (result == 0 && std::chrono::steady_clock::now() >= deadline) {
      return Error(ETIMEDOUT, "poll: timed out");
    }
  }
}

}  // namespace ov::platform
