#include "platform/HostNames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>

namespace ov::platform {

namespace {

// getaddrinfo's error as our Error: the resolver's own text, with EAI_SYSTEM's errno.
Error ResolverError(const std::string& call, const std::string& subject, int code) {
  if (code == EAI_SYSTEM) return Error::FromErrno(call, subject, errno);
  return Error(EHOSTUNREACH, call + " " + subject + ": " + ::gai_strerror(code));
}

std::string NumericText(const sockaddr* address, socklen_t length) {
  char text[NI_MAXHOST] = {};
  if (::getnameinfo(address, length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return text;
}

}  // namespace

Error ReverseLookup(const std::string& address, std::string& name) {
  name.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* parsed = nullptr;
  const int code = ::getaddrinfo(address.c_str(), nullptr, &hints, &parsed);
  if (code != 0 || parsed == nullptr) return ResolverError("getaddrinfo", address, code);
  char host[NI_MAXHOST] = {};
  const int looked = ::getnameinfo(parsed->ai_addr, parsed->ai_addrlen, host, sizeof(host),
                                   nullptr, 0, NI_NAMEREQD);
  ::freeaddrinfo(parsed);
  if (looked != 0) return ResolverError("getnameinfo", address, looked);
  name = host;
  return {};
}

Error ResolveHost(const std::string& host, AddressFamily family, std::string& address) {
  address.clear();
  if (host.empty()) return Error(EINVAL, "getaddrinfo: empty host name");
  addrinfo hints{};
  hints.ai_family = family == AddressFamily::kIPv4   ? AF_INET
                    : family == AddressFamily::kIPv6 ? AF_INET6
                                                     : AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;  // one entry per address instead of one per socket kind
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (code != 0 || found == nullptr) return ResolverError("getaddrinfo", host, code);
  const addrinfo* chosen = found;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      chosen = entry;
      break;
    }
  }
  address = NumericText(chosen->ai_addr, chosen->ai_addrlen);
  ::freeaddrinfo(found);
  if (address.empty()) return Error(EHOSTUNREACH, "getnameinfo " + host + ": no numeric form");
  return {};
}

}  // namespace ov::platform
