// The one door to name resolution: stands in for the Windows Sockets name calls
// (getaddrinfo, gethostbyname, gethostbyaddr). Through the C library's resolver, so
// /etc/hosts and nsswitch apply. Plain functions; thread-safe; they return an Error (with the
// resolver's own text) and never throw.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

enum class AddressFamily { kAny, kIPv4, kIPv6 };

// Every address of a host (a name, or an address given as text) in the family asked, each
// with the port, in the resolver's order of preference. A numeric address is taken as it is
// without asking the resolver. A look-up that has not answered within the time-out fails
// with ETIMEDOUT (the look-up itself finishes in the background);
// std::chrono::milliseconds::max() waits as long as the resolver takes.
Error Resolve(const std::string& host, uint16_t port, AddressFamily family,
              std::chrono::milliseconds timeout, std::vector<SocketAddress>& addresses);

// Every IPv4 address of a host name (or of an address given as text) in getaddrinfo's own
// order (AF_INET, SOCK_STREAM), each in network byte order; waits as long as the resolver
// takes. Returns getaddrinfo's code: 0, or an EAI_* value (EAI_NONAME for an answer without
// an address), for callers that report the resolver's own code.
int ResolveIPv4Addresses(const std::string& host, std::vector<uint32_t>& addresses);
// The resolver's own text of one of its EAI_* codes ("Name or service not known").
std::string ResolverErrorText(int code);

// The numeric address of a host name (or of an address given as text) in the family asked.
// With kAny an IPv4 address is preferred over an IPv6 one.
Error ResolveHost(const std::string& host, AddressFamily family, std::string& address);

// The host name registered for a numeric address (IPv4 or IPv6) through a reverse look-up.
// An address that is not numeric, or that has no name, is an error and leaves name empty.
Error ReverseLookup(const std::string& address, std::string& name);

}  // namespace ov::platform
