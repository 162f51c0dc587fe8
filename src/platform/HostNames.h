// Host-name look-ups: stands in for the Windows Sockets name calls (gethostbyaddr,
// gethostbyname). Through the C library's resolver, so /etc/hosts and nsswitch apply.
// Plain functions; thread-safe; they return an Error and never throw.
#pragma once

#include <string>

#include "platform/Error.h"

namespace ov::platform {

enum class AddressFamily { kAny, kIPv4, kIPv6 };

// The host name registered for a numeric address (IPv4 or IPv6) through a reverse look-up.
// An address that is not numeric, or that has no name, is an error and leaves name empty.
Error ReverseLookup(const std::string& address, std::string& name);

// The numeric address of a host name (or of an address given as text) in the family asked.
// With kAny an IPv4 address is preferred over an IPv6 one.
Error ResolveHost(const std::string& host, AddressFamily family, std::string& address);

}  // namespace ov::platform
