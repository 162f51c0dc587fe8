#include "platform/LocalHost.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>

#include <chrono>
#include <vector>

#include "platform/ComputerName.h"
#include "platform/Resolver.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

namespace {

// A name look-up that hangs must not hold a performance query for long.
constexpr std::chrono::milliseconds kLookUpTimeout(3000);

bool IsLoopbackAddress(const SocketAddress& address) {
  const sockaddr* raw = address.Raw();
  if (raw->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(raw);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (raw->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(raw);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    // An IPv4 loopback address written as IPv6 (::ffff:127.x.y.z).
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

bool IsOwnInterfaceAddress(const SocketAddress& address) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  const std::string wanted = address.Host();
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    found = SocketAddress(entry->ifa_addr, length).Host() == wanted;
  }
  ::freeifaddrs(list);
  return found;
}

bool IsLocalAddress(const SocketAddress& address) {
  return IsLoopbackAddress(address) || IsOwnInterfaceAddress(address);
}

}  // namespace

std::string FirstInterfaceIPv4() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::string();
  std::string found;
  for (const ifaddrs* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    found = SocketAddress(entry->ifa_addr, sizeof(sockaddr_in)).Host();
  }
  ::freeifaddrs(list);
  return found;
}

bool IsLocalHost(const std::string& host) {
  if (host.empty() || host == "." || ::strcasecmp(host.c_str(), "localhost") == 0) return true;
  std::string computer;
  if (!GetComputerName(computer) && !computer.empty() &&
      ::strcasecmp(host.c_str(), computer.c_str()) == 0) {
    return true;
  }
  SocketAddress numeric;
  if (SocketAddress::Parse(host, 0, numeric)) return IsLocalAddress(numeric);
  std::vector<SocketAddress> addresses;
  if (Resolve(host, 0, AddressFamily::kAny, kLookUpTimeout, addresses)) return false;
  for (const SocketAddress& address : addresses) {
    if (IsLocalAddress(address)) return true;
  }
  return false;
}

}  // namespace ov::platform
