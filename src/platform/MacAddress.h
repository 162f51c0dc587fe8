// The MAC address of a host on a local link: stands in for the ARP request of the IP helper
// interface (SendARP). The kernel resolves the address: a datagram to the host's discard
// port makes it send the ARP (IPv4) or neighbour-solicitation (IPv6) request, and the answer
// is read from its neighbour table over rtnetlink. An address of this machine gives the MAC
// address of its interface. Plain functions; thread-safe; they return an Error, never throw.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

using MacAddress = std::array<uint8_t, 6>;

// Six bytes as two upper-case hexadecimal digits each joined by '-' ("02-00-5E-10-00-01").
std::string MacAddressText(const MacAddress& mac);

// Resolves host (a name, or a numeric IPv4 or IPv6 address) and asks its MAC address, waiting
// at most the time-out for the answer. A host that is not on a local link, does not answer or
// cannot be resolved is an error.
Error LookUpMacAddress(const std::string& host, MacAddress& mac,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// The MAC address of this machine's network adapter: the first interface (in the kernel's
// order) that is up, is not loopback and has a non-zero link-layer address. An error when
// there is none.
Error LookUpOwnAdapterMac(MacAddress& mac);

}  // namespace ov::platform
