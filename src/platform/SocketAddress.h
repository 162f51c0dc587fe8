// An IPv4 or IPv6 socket address (address and port) as a plain value: what the socket layer
// connects to, binds to and reports peers as. Made from numeric text only; names go through
// the resolver (Resolver.h). Copyable; not shared between threads.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ov::platform {

class SocketAddress {
 public:
  SocketAddress() = default;
  SocketAddress(const sockaddr* address, socklen_t length);

  // A numeric IPv4 or IPv6 address and a port; false (address unchanged) for anything else,
  // names included.
  static bool Parse(std::string_view numeric, uint16_t port, SocketAddress& out);
  // Every IPv4 address (0.0.0.0), IPv4 loopback, IPv6 loopback, with the port.
  static SocketAddress AnyIPv4(uint16_t port);
  static SocketAddress LoopbackIPv4(uint16_t port);
  static SocketAddress LoopbackIPv6(uint16_t port);

  bool IsValid() const { return m_length != 0; }
  // AF_INET, AF_INET6, or AF_UNSPEC when empty.
  int Family() const;
  uint16_t Port() const;
  void SetPort(uint16_t port);
  // The address alone as numeric text: "10.0.0.1", "fd00::1".
  std::string Host() const;
  // Address and port: "10.0.0.1:80", "[fd00::1]:80".
  std::string Text() const;

  const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&m_storage); }
  socklen_t Length() const { return m_length; }

 private:
  sockaddr_storage m_storage{};
  socklen_t m_length = 0;
};

}  // namespace ov::platform
