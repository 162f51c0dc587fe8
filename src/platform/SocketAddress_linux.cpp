#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace ov::platform {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length) {
  if (address == nullptr || length == 0 || length > sizeof(m_storage)) return;
  if (address->sa_family != AF_INET && address->sa_family != AF_INET6) return;
  std::memcpy(&m_storage, address, length);
  m_length = length;
}

bool SocketAddress::Parse(std::string_view numeric, uint16_t port, SocketAddress& out) {
  if (numeric.empty() || numeric.size() >= INET6_ADDRSTRLEN) return false;
  const std::string text(numeric);
  SocketAddress parsed;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&parsed.m_storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&parsed.m_storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    parsed.m_length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    parsed.m_length = sizeof(sockaddr_in6);
  } else {
    return false;
  }
  parsed.SetPort(port);
  out = parsed;
  return true;
}

SocketAddress SocketAddress::AnyIPv4(uint16_t port) {
  SocketAddress address;
  Parse("0.0.0.0", port, address);
  return address;
}

SocketAddress SocketAddress::LoopbackIPv4(uint16_t port) {
  SocketAddress address;
  Parse("127.0.0.1", port, address);
  return address;
}

SocketAddress SocketAddress::LoopbackIPv6(uint16_t port) {
  SocketAddress address;
  Parse("::1", port, address);
  return address;
}

int SocketAddress::Family() const { return m_length == 0 ? AF_UNSPEC : m_storage.ss_family; }

uint16_t SocketAddress::Port() const {
  switch (Family()) {
    case AF_INET:
      return ntohs(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    case AF_INET6:
      return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    default:
      return 0;
  }
}

void SocketAddress::SetPort(uint16_t port) {
  switch (Family()) {
    case AF_INET:
      reinterpret_cast<sockaddr_in*>(&m_storage)->sin_port = htons(port);
      break;
    case AF_INET6:
      reinterpret_cast<sockaddr_in6*>(&m_storage)->sin6_port = htons(port);
      break;
    default:
      break;
  }
}

std::string SocketAddress::Host() const {
  char text[INET6_ADDRSTRLEN] = {};
  switch (Family()) {
    case AF_INET:
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_addr, text,
                  sizeof(text));
      break;
    case AF_INET6:
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_addr, text,
                  sizeof(text));
      break;
    default:
      break;
  }
  return text;
}

std::string SocketAddress::Text() const {
  const std::string port = std::to_string(Port());
  if (Family() == AF_INET6) return "[" + Host() + "]:" + port;
  return Host() + ":" + port;
}

}  // namespace ov::platform
