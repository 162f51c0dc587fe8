#include "platform/TcpListener.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/WaitDeadline.h"
#include "platform/WaitSet.h"

namespace ov::platform {

Error TcpListener::Open(const SocketAddress& local, int backlog, bool reuseAddress) {
  Close();
  if (Error error = Bind(local, reuseAddress)) {
    Close();
    return error;
  }
  if (Error error = Listen(backlog)) {
    Close();
    return error;
  }
  return {};
}

Error TcpListener::Bind(const SocketAddress& local, bool reuseAddress) {
  if (!local.IsValid()) return Error(EINVAL, "bind: no address");
  m_local = local;
  if (m_fd < 0) {
    if (Error error = Socket::Open(local.Family(), SOCK_STREAM)) return error;
  }
  if (reuseAddress) {
    const int one = 1;
    if (Error error = SetOption(SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one))) return error;
  }
  if (::bind(m_fd, local.Raw(), local.Length()) != 0) {
    return Error::FromErrno("bind", local.Text(), errno);
  }
  return {};
}

Error TcpListener::Listen(int backlog) {
  if (m_fd < 0) return Error(EBADF, "listen: socket closed");
  if (::listen(m_fd, backlog) != 0) {
    SocketAddress local;
    GetLocalAddress(local);
    return Error::FromErrno("listen", local.IsValid() ? local.Text() : m_local.Text(), errno);
  }
  return {};
}

Error TcpListener::Accept(TcpStream& stream, SocketAddress& peer,
                          std::chrono::milliseconds timeout, const WakeEvent* wake) {
  peer = SocketAddress();
  if (m_fd < 0) return Error(EBADF, "accept: socket closed");
  const auto deadline = WaitDeadline(timeout);
  WaitSet set;
  set.Add(*this, Ready::kReadable);
  const std::size_t wakeIndex = wake != nullptr ? set.Add(*wake) : SIZE_MAX;
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&from), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      stream = TcpStream(fd);
      peer = SocketAddress(reinterpret_cast<const sockaddr*>(&from), length);
      stream.m_peer = peer;
      return {};
    }
    // A client that gave up before it was accepted is no failure of the listener.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return Error::FromErrno("accept", m_local.Text(), errno);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::size_t ready = 0;
    if (Error error = set.Wait(left, ready)) return error;
    if (set.IsReady(wakeIndex)) return Error(ECANCELED, "accept: stopped");
    if (ready == 0) return Error::FromErrno("accept", m_local.Text(), ETIMEDOUT);
  }
}

}  // namespace ov::platform
