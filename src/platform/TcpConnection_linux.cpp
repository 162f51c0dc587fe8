#include "platform/TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/SocketWait.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

std::string Subject(const std::string& host, uint16_t port) {
  return host + ":" + std::to_string(port);
}

}  // namespace

Error TcpConnection::Connect(const std::string& host, uint16_t port,
                             std::chrono::milliseconds timeout) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
  if (resolved != 0 || addresses == nullptr) {
    return Error(EHOSTUNREACH, "getaddrinfo " + host + ": " + ::gai_strerror(resolved));
  }
  Error last(ECONNREFUSED, "connect " + Subject(host, port) + ": no address");
  const auto deadline = WaitDeadline(timeout);
  for (addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    const int fd = ::socket(address->ai_family,
                            address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address->ai_protocol);
    if (fd < 0) {
      last = Error::FromErrno("socket", Subject(host, port), errno);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int error = ConnectWithin(fd, address->ai_addr, address->ai_addrlen, left);
    if (error == 0) {
      m_fd = fd;
      break;
    }
    last = Error::FromErrno("connect", Subject(host, port), error);
    ::close(fd);
  }
  ::freeaddrinfo(addresses);
  return m_fd >= 0 ? Error() : last;
}

Error TcpConnection::ReceiveSome(std::string& out, std::size_t maxBytes,
                                 std::chrono::milliseconds timeout) {
  if (m_fd < 0) return Error(EBADF, "recv: not connected");
  const int ready = PollFd(m_fd, POLLIN, timeout);
  if (ready < 0) return Error::FromErrno("poll", "", errno);
  if (ready == 0 || maxBytes == 0) return Error();
  std::vector<char> buffer(maxBytes);
  ssize_t received;
  do {
    received = ::recv(m_fd, buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Error();
    return Error::FromErrno("recv", "", errno);
  }
  out.append(buffer.data(), static_cast<std::size_t>(received));
  return Error();
}

void TcpConnection::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

}  // namespace ov::platform
