// Whether a host name or address means this machine, for the layers that can serve only the
// local host (performance data, service control, the event log). Stateless and thread-safe.
#pragma once

#include <string>

namespace ov::platform {

// True for an empty text, ".", "localhost", an address of 127.0.0.0/8, "::1", this
// machine's name (GetComputerName, case ignored), an address of one of its interfaces, and a
// name that resolves (Resolver.h, within a few seconds) to any of these addresses.
bool IsLocalHost(const std::string& host);

// The IPv4 address of the first interface that is up and not a loopback one, in the order the
// system lists them; empty when there is none. For a machine whose own name resolves to a
// loopback address (Debian maps it to 127.0.1.1).
std::string FirstInterfaceIPv4();

}  // namespace ov::platform
