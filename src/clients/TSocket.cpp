#include "clients/TSocket.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Resolver.h"

namespace ov {

namespace {

TString DottedAddress(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof(text));
  return TString(text);
}

platform::SocketAddress AddressOf(const in_addr& host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr = host;
  address.sin_port = htons(port);
  return platform::SocketAddress(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

// A send that takes nothing for this long fails: a peer that never reads must not hold the
// thread for ever.
constexpr std::chrono::milliseconds kSendLimit{TSocket::kSendTimeoutSeconds * 1000};

}  // namespace

TSocket::TSocket() { UpdateActivityTime(); }

TSocket::TSocket(int handle, const TString& peerAddress, uint16_t port)
    : m_peerAddress(peerAddress),
      m_port(port),
      m_stream(handle) {
  UpdateActivityTime();
}

TSocket::~TSocket() = default;

TString TSocket::GetPeerAddress() const {
  if (!m_peerIsIPv4) return m_peerAddress;
  in_addr address{};
  address.s_addr = m_peerIPv4;
  return DottedAddress(address);
}

void TSocket::SetClock(const platform::Clock& clock) {
  m_clock = &clock;
  UpdateActivityTime();
}

int64_t TSocket::NowSeconds() const { return m_clock->SystemSeconds(); }

const platform::Socket* TSocket::Active() const {
  if (m_stream.IsOpen()) return &m_stream;
  if (m_listener.IsOpen()) return &m_listener;
  if (m_udp.IsOpen()) return &m_udp;
  return nullptr;
}

platform::Socket* TSocket::Active() {
  return const_cast<platform::Socket*>(static_cast<const TSocket*>(this)->Active());
}

std::chrono::milliseconds TSocket::CallWait() const {
  return m_nonBlocking ? std::chrono::milliseconds(0) : std::chrono::milliseconds::max();
}

bool TSocket::Create(uint32_t /*ignored*/, int kind) {
  if (kind != kTcp && kind != kUdp) return false;
  if (IsOpen()) Close();
  const platform::Error error = kind == kTcp ? m_stream.Open(AF_INET) : m_udp.Open(AF_INET);
  if (error) return false;
  m_kind = kind;
  m_nonBlocking = false;
  m_listening = false;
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
  in_addr resolved{};
  if (IsHostName(host)) {
    if (!ResolveName(host, resolved)) return false;
  } else if (::inet_aton(host.CStr(), &resolved) == 0) {
    return false;
  }
  m_peerIPv4 = resolved.s_addr;
  m_peerIsIPv4 = true;
  m_port = port;
  const platform::SocketAddress peer = AddressOf(resolved, port);
  const platform::Error error = m_udp.IsOpen() ? m_udp.Connect(peer)
                                               : m_stream.Connect(peer, m_connectTimeout);
  errno = error.Code();
  return !error;
}

bool TSocket::NumericPeer(const TString& host, uint16_t port, platform::SocketAddress& peer) {
  in_addr resolved{};
  if (IsHostName(host) || ::inet_aton(host.CStr(), &resolved) == 0) return false;
  peer = AddressOf(resolved, port);
  return true;
}

bool TSocket::AdoptConnection(platform::TcpStream stream, const platform::Error& error,
                              const platform::SocketAddress& peer) {
  if (IsOpen()) Close();
  in_addr address{};
  if (peer.Family() != AF_INET || ::inet_aton(peer.Host().c_str(), &address) == 0) return false;
  m_kind = kTcp;
  m_nonBlocking = false;
  m_listening = false;
  m_peerIPv4 = address.s_addr;
  m_peerIsIPv4 = true;
  m_port = peer.Port();
  if (!error) m_stream = std::move(stream);
  errno = error.Code();
  return !error;
}

bool TSocket::Bind(uint16_t port) {
  const platform::SocketAddress local = platform::SocketAddress::AnyIPv4(port);
  platform::Error error(EBADF, "bind: socket closed");
  if (m_udp.IsOpen()) {
    error = m_udp.Bind(local);
  } else if (m_stream.IsOpen()) {
    // A stream socket that is bound is one that is going to listen.
    m_listener = platform::TcpListener(m_stream.Release());
    error = m_listener.Bind(local, false);
  } else if (m_listener.IsOpen()) {
    error = m_listener.Bind(local, false);
  }
  if (error) {
    OnError(error.Code());
    Close();
    return false;
  }
  return true;
}

bool TSocket::Listen() {
  if (m_stream.IsOpen()) m_listener = platform::TcpListener(m_stream.Release());
  const platform::Error error =
      m_listener.IsOpen() ? m_listener.Listen(5) : platform::Error(EBADF, "listen: socket closed");
  if (error) {
    OnError(error.Code());
    Close();
    return false;
  }
  m_listening = true;
  return true;
}

bool TSocket::Close() {
  m_stream.Close();
  m_listener.Close();
  m_udp.Close();
  m_listening = false;
  return true;
}

void TSocket::OnError(int /*error*/) {}

int TSocket::ReceiveTimeout(char* buffer, int length, int seconds) {
  if (!IsOpen() || buffer == nullptr || length <= 0) return -1;
  if (!m_nonBlocking) SetNonBlocking();
  const std::chrono::milliseconds wait = std::chrono::seconds(seconds);
  size_t received = 0;
  platform::Error error;
  if (m_udp.IsOpen()) {
    platform::UdpEndpoint::Datagram datagram;
    error = m_udp.ReceiveFrom(buffer, static_cast<size_t>(length), datagram, wait);
    received = datagram.size;
  } else {
    error = m_stream.Receive(buffer, static_cast<size_t>(length), received, wait);
  }
  if (error) return error.Code() == ETIMEDOUT ? 0 : -1;
  return static_cast<int>(received);
}

int TSocket::Receive(char* buffer, int length) {
  if (!IsOpen() || buffer == nullptr || length < 0) {
    OnError(EBADF);
    return -1;
  }
  size_t received = 0;
  platform::Error error;
  if (m_udp.IsOpen()) {
    platform::UdpEndpoint::Datagram datagram;
    error = m_udp.ReceiveFrom(buffer, static_cast<size_t>(length), datagram, CallWait());
    received = datagram.size;
  } else if (m_stream.IsOpen()) {
    error = m_stream.Receive(buffer, static_cast<size_t>(length), received, CallWait());
  } else {
    error = platform::Error(ENOTCONN, "recv: listening");
  }
  if (error) {
    // Nothing waiting on a non-blocking socket.
    OnError(error.Code() == ETIMEDOUT ? EWOULDBLOCK : error.Code());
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
  if (m_udp.IsOpen()) {
    if (const platform::Error error = m_udp.Send(buffer, static_cast<size_t>(length))) {
      OnError(error.Code());
      return -1;
    }
    return length;
  }
  // Blocking for the call whatever the mode: what the peer has not taken in the limit fails.
  size_t sent = 0;
  const platform::Error error =
      m_stream.IsOpen()
          ? m_stream.SendAll(std::string_view(buffer, static_cast<size_t>(length)), kSendLimit,
                             &sent)
          : platform::Error(ENOTCONN, "send: listening");
  if (error && sent == 0) {
    OnError(error.Code() == ETIMEDOUT ? EWOULDBLOCK : error.Code());
    return -1;
  }
  return static_cast<int>(sent);
}

int TSocket::ReceiveFrom(char* buffer, int length, uint16_t& port, TString& address) {
  if (!m_udp.IsOpen() || buffer == nullptr || length < 0) {
    OnError(IsOpen() ? ENOTSOCK : EBADF);
    return -1;
  }
  platform::UdpEndpoint::Datagram datagram;
  const platform::Error error =
      m_udp.ReceiveFrom(buffer, static_cast<size_t>(length), datagram, CallWait());
  if (error) {
    OnError(error.Code() == ETIMEDOUT ? EWOULDBLOCK : error.Code());
    return -1;
  }
  // As the design's datagram receive: a datagram longer than the buffer is an error
  // (EMSGSIZE), its first bytes in the buffer and the rest lost.
  if (datagram.truncated) {
    OnError(EMSGSIZE);
    return -1;
  }
  address = TString(datagram.from.Host());
  port = htons(datagram.from.Port());
  UpdateActivityTime();
  return static_cast<int>(datagram.size);
}

int TSocket::SendTo(const char* buffer, int length, uint16_t port, const TString& address) {
  in_addr host{};
  if (!m_udp.IsOpen() || buffer == nullptr || length < 0 ||
      ::inet_aton(address.CStr(), &host) == 0) {
    OnError(IsOpen() ? EINVAL : EBADF);
    return -1;
  }
  if (const platform::Error error =
          m_udp.SendTo(buffer, static_cast<size_t>(length), AddressOf(host, port))) {
    OnError(error.Code());
    return -1;
  }
  return length;
}

bool TSocket::WaitReadable(int seconds) { return WaitReadableFor(std::chrono::seconds(seconds)); }

bool TSocket::WaitReadableFor(std::chrono::milliseconds wait) {
  if (!IsOpen()) {
    OnError(EBADF);
    return false;
  }
  const platform::Error error =
      Active()->Wait(platform::Socket::Ready::kReadable, std::max(wait, std::chrono::milliseconds(0)));
  if (error && error.Code() != ETIMEDOUT) OnError(error.Code());
  return !error;
}

bool TSocket::SetNonBlocking() {
  if (!IsOpen()) return false;
  m_nonBlocking = true;
  return true;
}

bool TSocket::SetBlocking() {
  if (!IsOpen()) return false;
  m_nonBlocking = false;
  return true;
}

bool TSocket::Accept(int& handle, TString& address, uint16_t& port, bool blocking) {
  if (blocking) {
    SetBlocking();
  } else {
    SetNonBlocking();
  }
  platform::TcpStream accepted;
  platform::SocketAddress peer;
  if (m_listener.Accept(accepted, peer, CallWait())) return false;
  address = TString(peer.Host());
  if (IsAllowedHost(address) && !IsDeniedHost(address)) {
    handle = accepted.Release();
    port = htons(peer.Port());
    return true;
  }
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

uint16_t TSocket::GetLocalPort() const { return IsOpen() ? Active()->LocalPort() : 0; }

bool TSocket::IsActive() const { return NowSeconds() <= m_lastActivity + m_idleTimeout; }

void TSocket::UpdateActivityTime() { m_lastActivity = NowSeconds(); }

bool TSocket::SetOption(int level, int option, const void* value, int length) {
  return IsOpen() && length >= 0 &&
         !Active()->SetOption(level, option, value, static_cast<socklen_t>(length));
}

bool TSocket::SetKeepAlive(bool on) {
  const int value = on ? 1 : 0;
  return SetOption(SOL_SOCKET, SO_KEEPALIVE, &value, sizeof(value));
}

bool TSocket::IoControl(unsigned long command, int value) {
  if (!IsOpen()) return false;
  // The descriptor itself always stays non-blocking; the mode is the calls' waiting.
  if (command == FIONBIO) {
    m_nonBlocking = value != 0;
    return true;
  }
  return ::ioctl(GetHandle(), command, &value) == 0;
}

}  // namespace ov
