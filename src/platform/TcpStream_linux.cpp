#include "platform/TcpStream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "platform/Resolver.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

std::chrono::milliseconds LeftUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}

}  // namespace

std::string TcpStream::Subject() const {
  const SocketAddress peer = GetPeerAddress();
  return peer.IsValid() ? peer.Text() : std::string();
}

SocketAddress TcpStream::GetPeerAddress() const {
  if (m_fd < 0) return {};
  if (m_peer.IsValid()) return m_peer;
  sockaddr_storage peer{};
  socklen_t length = sizeof(peer);
  if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  return SocketAddress(reinterpret_cast<const sockaddr*>(&peer), length);
}

Error TcpStream::BeginConnect(const SocketAddress& peer, bool& pending) {
  pending = false;
  if (!peer.IsValid()) return Error(EINVAL, "connect: no address");
  m_peer = SocketAddress();
  if (m_fd < 0) {
    if (Error error = Open(peer.Family())) return error;
  } else {
    // The family of a descriptor this layer opened is known; an adopted one's is asked for.
    int family = m_family;
    if (family == AF_UNSPEC) {
      SocketAddress local;
      GetLocalAddress(local);
      family = local.Family();
    }
    if (family != peer.Family()) {
      if (Error error = Open(peer.Family())) return error;
    }
  }
  int result;
  do {
    result = ::connect(m_fd, peer.Raw(), peer.Length());
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    m_peer = peer;
    return {};
  }
  // EINTR after the handshake started leaves it running like EINPROGRESS; the retry above
  // then reports EALREADY.
  if (errno != EINPROGRESS && errno != EALREADY) {
    return Error::FromErrno("connect", peer.Text(), errno);
  }
  // A near peer (loopback, the local network) has mostly answered by the time connect
  // returns. Asking again costs one call where a wait and SO_ERROR cost two: 0 once
  // connected, the handshake's failure, or EALREADY while it still runs.
  do {
    result = ::connect(m_fd, peer.Raw(), peer.Length());
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EISCONN) {
    m_peer = peer;
    return {};
  }
  if (errno != EALREADY && errno != EINPROGRESS) {
    return Error::FromErrno("connect", peer.Text(), errno);
  }
  pending = true;
  return {};
}

Error TcpStream::FinishConnect(const SocketAddress& peer, const Error& waited) {
  if (waited) return Error::FromErrno("connect", peer.Text(), waited.Code());
  int error = 0;
  socklen_t size = sizeof(error);
  if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) return Error::FromErrno("connect", peer.Text(), error);
  m_peer = peer;
  return {};
}

Error TcpStream::Connect(const SocketAddress& peer, std::chrono::milliseconds timeout) {
  bool pending = false;
  if (Error error = BeginConnect(peer, pending)) return error;
  if (!pending) return {};
  return FinishConnect(peer, Wait(Ready::kWritable, timeout));
}

Error TcpStream::Connect(const std::string& host, uint16_t port,
                         std::chrono::milliseconds timeout) {
  Close();
  const auto deadline = WaitDeadline(timeout);
  std::vector<SocketAddress> addresses;
  if (Error error = Resolve(host, port, AddressFamily::kAny, timeout, addresses)) return error;
  Error last;
  for (const SocketAddress& address : addresses) {
    last = Connect(address, LeftUntil(deadline));
    if (!last) return {};
    Close();
    if (last.Code() == ETIMEDOUT || last.Code() == ECANCELED) break;
  }
  return last;
}

Error TcpStream::Send(const void* data, std::size_t size, std::size_t& sent,
                      std::chrono::milliseconds timeout, bool more) {
  sent = 0;
  if (m_fd < 0) return Error(EBADF, "send: not connected");
  const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0);
  const auto deadline = WaitDeadline(timeout);
  for (;;) {
    const ssize_t n = ::send(m_fd, data, size, flags);
    if (n >= 0) {
      sent = static_cast<std::size_t>(n);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Error::FromErrno("send", Subject(), errno);
    // A zero time-out only tries: no poll for an answer known already.
    if (timeout.count() <= 0) return Error::FromErrno("send", Subject(), ETIMEDOUT);
    if (Error error = Wait(Ready::kWritable, LeftUntil(deadline))) {
      return Error::FromErrno("send", Subject(), error.Code());
    }
  }
}

Error TcpStream::SendAll(std::string_view data, std::chrono::milliseconds timeout,
                         std::size_t* sent) {
  std::size_t total = 0;
  Error error;
  while (total < data.size()) {
    std::size_t n = 0;
    error = Send(data.data() + total, data.size() - total, n, timeout);
    total += n;
    if (error) break;
  }
  if (sent != nullptr) *sent = total;
  return error;
}

Error TcpStream::Receive(void* buffer, std::size_t size, std::size_t& received,
                         std::chrono::milliseconds timeout) {
  received = 0;
  if (m_fd < 0) return Error(EBADF, "recv: not connected");
  const auto deadline = WaitDeadline(timeout);
  for (;;) {
    const ssize_t n = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
    if (n >= 0) {
      received = static_cast<std::size_t>(n);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Error::FromErrno("recv", Subject(), errno);
    // A zero time-out only tries: no poll for an answer known already.
    if (timeout.count() <= 0) return Error::FromErrno("recv", Subject(), ETIMEDOUT);
    if (Error error = Wait(Ready::kReadable, LeftUntil(deadline))) {
      return Error::FromErrno("recv", Subject(), error.Code());
    }
  }
}

Error TcpStream::ReceiveSome(std::string& out, std::size_t maxBytes,
                             std::chrono::milliseconds timeout) {
  if (m_fd < 0) return Error(EBADF, "recv: not connected");
  if (maxBytes == 0) return {};
  std::vector<char> buffer(maxBytes);
  std::size_t received = 0;
  Error error = Receive(buffer.data(), buffer.size(), received, timeout);
  if (error) return error.Code() == ETIMEDOUT ? Error() : error;
  out.append(buffer.data(), received);
  return {};
}

Error TcpStream::Shutdown(Direction direction) {
  if (m_fd < 0) return Error(EBADF, "shutdown: not connected");
  if (::shutdown(m_fd, static_cast<int>(direction)) != 0) {
    return Error::FromErrno("shutdown", Subject(), errno);
  }
  return {};
}

Error TcpStream::SetNoDelay(bool on) {
  const int value = on ? 1 : 0;
  return SetOption(IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value));
}

Error TcpStream::SetKeepAlive(bool on) {
  const int value = on ? 1 : 0;
  return SetOption(SOL_SOCKET, SO_KEEPALIVE, &value, sizeof(value));
}

}  // namespace ov::platform
