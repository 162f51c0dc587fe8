#include "platform/UdpEndpoint.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/WaitDeadline.h"

namespace ov::platform {

Error UdpEndpoint::Bind(const SocketAddress& local) {
  if (!local.IsValid()) return Error(EINVAL, "bind: no address");
  if (m_fd < 0) {
    if (Error error = Open(local.Family())) return error;
  }
  if (::bind(m_fd, local.Raw(), local.Length()) != 0) {
    return Error::FromErrno("bind", local.Text(), errno);
  }
  return {};
}

Error UdpEndpoint::Connect(const SocketAddress& peer) {
  if (!peer.IsValid()) return Error(EINVAL, "connect: no address");
  if (m_fd < 0) {
    if (Error error = Open(peer.Family())) return error;
  }
  int result;
  do {
    result = ::connect(m_fd, peer.Raw(), peer.Length());
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Error::FromErrno("connect", peer.Text(), errno);
  m_peer = peer;
  return {};
}

Error UdpEndpoint::SetBroadcast(bool on) {
  const int value = on ? 1 : 0;
  return SetOption(SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
}

Error UdpEndpoint::SendTo(const void* data, std::size_t size, const SocketAddress& to) {
  if (!to.IsValid()) return Error(EINVAL, "sendto: no address");
  if (m_fd < 0) {
    if (Error error = Open(to.Family())) return error;
  }
  ssize_t sent;
  do {
    sent = ::sendto(m_fd, data, size, MSG_NOSIGNAL, to.Raw(), to.Length());
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Error::FromErrno("sendto", to.Text(), errno);
  return {};
}

Error UdpEndpoint::Send(const void* data, std::size_t size) {
  if (m_fd < 0) return Error(EBADF, "send: not connected");
  ssize_t sent;
  do {
    sent = ::send(m_fd, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Error::FromErrno("send", m_peer.Text(), errno);
  return {};
}

Error UdpEndpoint::ReceiveFrom(void* buffer, std::size_t size, Datagram& datagram,
                               std::chrono::milliseconds timeout) {
  datagram = Datagram();
  if (m_fd < 0) return Error(EBADF, "recvfrom: socket closed");
  const auto deadline = WaitDeadline(timeout);
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    // MSG_TRUNC makes the call give the datagram's real length.
    const ssize_t n = ::recvfrom(m_fd, buffer, size, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0) {
      datagram.truncated = static_cast<std::size_t>(n) > size;
      datagram.size = datagram.truncated ? size : static_cast<std::size_t>(n);
      datagram.from = SocketAddress(reinterpret_cast<const sockaddr*>(&from), length);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Error::FromErrno("recvfrom", "", errno);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (Error error = Wait(Ready::kReadable, left)) {
      return Error::FromErrno("recvfrom", "", error.Code());
    }
  }
}

}  // namespace ov::platform
