#include "clients/TSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/HostNames.h"
#include "platform/SocketWait.h"

namespace ov {

namespace {

TString DottedAddress(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof(text));
  return TString(text);
}

}  // namespace

TSocket::TSocket() { UpdateActivityTime(); }

TSocket::TSocket(int handle, const TString& peerAddress, uint16_t port)
    : m_peerAddress(peerAddress),
      m_port(port),
      m_handle(handle) {
  UpdateActivityTime();
}

TSocket::~TSocket() {
  if (IsOpen()) ::close(m_handle);
}

void TSocket::SetClock(const platform::Clock& clock) {
  m_clock = &clock;
  UpdateActivityTime();
}

int64_t TSocket::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(m_clock->SystemNow().time_since_epoch())
      .count();
}

bool TSocket::Create(uint32_t /*ignored*/, int kind) {
  int type;
  int protocol;
  if (kind == kTcp) {
    type = SOCK_STREAM;
    protocol = IPPROTO_TCP;
  } else if (kind == kUdp) {
    type = SOCK_DGRAM;
    protocol = 0;
  } else {
    return false;
  }
  if (IsOpen()) Close();
  const int handle = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  if (handle < 0) return false;
  m_handle = handle;
  m_kind = kind;
  m_nonBlocking = false;
  m_listening = false;
  if (kind == kTcp) {
    timeval limit{kSendTimeoutSeconds, 0};
    ::setsockopt(m_handle, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  }
  return true;
}

bool TSocket::IsHostName(const TString& host) {
  for (char c : host.View()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

bool TSocket::ResolveName(const TString& name, in_addr& address) {
  std::string found;
  return !platform::ResolveHost(name.Str(), platform::AddressFamily::kIPv4, found) &&
         ::inet_aton(found.c_str(), &address) != 0;
}

bool TSocket::Connect(const TString& host, uint16_t port) {
  if (!IsOpen()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (IsHostName(host)) {
    if (!ResolveName(host, address.sin_addr)) return false;
  } else if (::inet_aton(host.CStr(), &address.sin_addr) == 0) {
    return false;
  }
  m_peerAddress = DottedAddress(address.sin_addr);
  m_port = port;
  return ConnectWithin(address);
}

bool TSocket::ConnectWithin(const sockaddr_in& address) {
  const bool wasNonBlocking = m_nonBlocking;
  if (!wasNonBlocking && !SetMode(true)) return false;
  const int error =
      platform::ConnectWithin(m_handle, reinterpret_cast<const sockaddr*>(&address),
                              sizeof(address), m_connectTimeout);
  if (!wasNonBlocking) SetMode(false);
  errno = error;
  return error == 0;
}

bool TSocket::Bind(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (!IsOpen() ||
      ::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    OnError(IsOpen() ? errno : EBADF);
    Close();
    return false;
  }
  return true;
}

bool TSocket::Listen() {
  if (!IsOpen() || ::listen(m_handle, 5) != 0) {
    OnError(IsOpen() ? errno : EBADF);
    Close();
    return false;
  }
  m_listening = true;
  return true;
}

bool TSocket::Close() {
  if (IsOpen()) ::close(m_handle);
  m_handle = kNoHandle;
  m_listening = false;
  return true;
}

void TSocket::OnError(int /*error*/) {}

int TSocket::ReceiveTimeout(char* buffer, int length, int seconds) {
  if (!IsOpen() || buffer == nullptr || length <= 0) return -1;
  if (!m_nonBlocking) SetNonBlocking();
  const int ready = platform::PollFd(m_handle, POLLIN, std::chrono::seconds(seconds));
  if (ready <= 0) return 0;
  ssize_t received;
  do {
    received = ::recv(m_handle, buffer, static_cast<size_t>(length), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<int>(received);
}

int TSocket::Receive(char* buffer, int length) {
  if (!IsOpen() || buffer == nullptr || length < 0) {
    OnError(EBADF);
    return -1;
  }
  ssize_t received;
  do {
    received = ::recv(m_handle, buffer, static_cast<size_t>(length), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    OnError(errno);
    return -1;
  }
  if (received > 0) UpdateActivityTime();
  return static_cast<int>(received);
}

int TSocket::Send(const char* buffer, int length) {
  if (!IsOpen() || buffer == nullptr || length < 0) {
    OnError(EBADF);
    return -1;
  }
  const bool wasNonBlocking = m_nonBlocking;
  if (wasNonBlocking) SetBlocking();
  ssize_t sent;
  do {
    sent = ::send(m_handle, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  const int sendError = errno;
  if (wasNonBlocking) SetNonBlocking();
  if (sent < 0) {
    OnError(sendError);
    return -1;
  }
  return static_cast<int>(sent);
}

int TSocket::ReceiveFrom(char* buffer, int length, uint16_t& port, TString& address) {
  if (!IsOpen() || buffer == nullptr || length < 0) {
    OnError(EBADF);
    return -1;
  }
  sockaddr_in from{};
  socklen_t fromLength = sizeof(from);
  ssize_t received;
  do {
    received = ::recvfrom(m_handle, buffer, static_cast<size_t>(length), 0,
                          reinterpret_cast<sockaddr*>(&from), &fromLength);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    OnError(errno);
    return -1;
  }
  address = DottedAddress(from.sin_addr);
  port = from.sin_port;
  UpdateActivityTime();
  return static_cast<int>(received);
}

int TSocket::SendTo(const char* buffer, int length, uint16_t port, const TString& address) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (!IsOpen() || buffer == nullptr || length < 0 ||
      ::inet_aton(address.CStr(), &to.sin_addr) == 0) {
    OnError(IsOpen() ? EINVAL : EBADF);
    return -1;
  }
  ssize_t sent;
  do {
    sent = ::sendto(m_handle, buffer, static_cast<size_t>(length), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    OnError(errno);
    return -1;
  }
  return static_cast<int>(sent);
}

bool TSocket::WaitReadable(int seconds) {
  if (!IsOpen()) {
    OnError(EBADF);
    return false;
  }
  const int ready = platform::PollFd(m_handle, POLLIN, std::chrono::seconds(seconds));
  if (ready < 0) {
    OnError(errno);
    return false;
  }
  return ready > 0;
}

bool TSocket::SetMode(bool nonBlocking) {
  if (!IsOpen()) return false;
  const int flags = ::fcntl(m_handle, F_GETFL);
  if (flags < 0) return false;
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(m_handle, F_SETFL, wanted) != 0) return false;
  return true;
}

bool TSocket::SetNonBlocking() {
  if (!SetMode(true)) return false;
  m_nonBlocking = true;
  return true;
}

bool TSocket::SetBlocking() {
  if (!SetMode(false)) return false;
  m_nonBlocking = false;
  return true;
}

bool TSocket::Accept(int& handle, TString& address, uint16_t& port, bool blocking) {
  if (blocking) {
    SetBlocking();
  } else {
    SetNonBlocking();
  }
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  int accepted;
  do {
    accepted = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return false;
  address = DottedAddress(peer.sin_addr);
  if (IsAllowedHost(address) && !IsDeniedHost(address)) {
    handle = accepted;
    port = peer.sin_port;
    return true;
  }
  ::close(accepted);
  address = "";
  return false;
}

bool TSocket::IsAllowedHost(const TString& address) const {
  if (m_allowedHosts.GetCount() == 0) return true;
  for (const TString& host : m_allowedHosts) {
    if (host == address) return true;
  }
  return false;
}

bool TSocket::IsDeniedHost(const TString& address) const {
  for (const TString& host : m_deniedHosts) {
    if (host == address) return true;
  }
  return false;
}

uint16_t TSocket::GetLocalPort() const {
  if (!IsOpen()) return 0;
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool TSocket::IsActive() const { return NowSeconds() <= m_lastActivity + m_idleTimeout; }

void TSocket::UpdateActivityTime() { m_lastActivity = NowSeconds(); }

bool TSocket::SetOption(int level, int option, const void* value, int length) {
  return IsOpen() && length >= 0 &&
         ::setsockopt(m_handle, level, option, value, static_cast<socklen_t>(length)) == 0;
}

bool TSocket::SetKeepAlive(bool on) {
  const int value = on ? 1 : 0;
  return SetOption(SOL_SOCKET, SO_KEEPALIVE, &value, sizeof(value));
}

bool TSocket::IoControl(unsigned long command, int value) {
  if (!IsOpen()) return false;
  if (::ioctl(m_handle, command, &value) != 0) return false;
  if (command == FIONBIO) m_nonBlocking = value != 0;
  return true;
}

}  // namespace ov
