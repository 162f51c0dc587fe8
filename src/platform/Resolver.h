// The one door to name resolution: stands in for the Windows Sockets name calls
// (getaddrinfo, gethostbyname, gethostbyaddr). Through the C library's resolver, so
// /etc/hosts and nsswitch apply. Plain functions; thread-safe; they return an Error (with the
// resolver's own text) and never throw.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

enum class AddressFamily { kAny, kIPv4, kIPv6 };

// Every address of a host (a name, or an address given as text) in the family asked, each
// with the port, in the resolver's order of preference. A numeric address is taken as it is
// without asking the resolver. A look-up that has not answered within the time-out fails
// with ETIMEDOUT (the look-up itself finishes on the resolver's threads, as below);
// std::chrono::milliseconds::max() waits as long as the resolver takes.
Error Resolve(const std::string& host, uint16_t port, AddressFamily family,
              std::chrono::milliseconds timeout, std::vector<SocketAddress>& addresses);

// Resolve without a thread waiting: `done` gets the outcome and every address, each with the
// port, as Resolve gives them - at once on the calling thread for a numeric address (or an
// empty name), else on one of the resolver's own threads once the look-up ends. Those are few
// (at most eight), shared with the waits of Resolve that have a time-out or a stop, and one
// look-up of a name serves everyone who asks for it while it runs. `done` must be short.
using Resolved = std::function<void(const Error&, const std::vector<SocketAddress>&)>;
void ResolveInBackground(const std::string& host, uint16_t port, AddressFamily family,
                         Resolved done);
// The resolver's own threads alive now (for tests).
int GetBackgroundResolverThreads();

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
