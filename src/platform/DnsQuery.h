// One DNS query sent straight to one server, in place of the platform DNS query call with a
// server list of one address and the cache bypassed: glibc's resolver builds and sends it
// with a private state whose only server is that address, so neither the system's servers
// nor any cache answer. UDP only (a truncated answer is read as it came), bounded by the
// caller's time-out. Plain functions; thread-safe; they never throw.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ov::platform {

enum class DnsOutcome {
  kAnswered,        // the answer holds a record of the asked type
  kNoRecords,       // the name exists but has no record of the asked type
  kNameError,       // NXDOMAIN
  kServerFailure,   // SERVFAIL
  kRefused,         // REFUSED
  kFormatError,     // FORMERR
  kNotImplemented,  // NOTIMP
  kOtherCode,       // any other response code
  kBadAnswer,       // an answer that cannot be read
  kTimedOut,        // no answer within the time-out
  kUnreachable,     // the server's port refused the datagram
  kBadQuery,        // the name cannot be put into a query, or no resolver state
};

constexpr uint16_t kDnsTypeA = 1;
constexpr uint16_t kDnsTypePtr = 12;

// Asks the server (a dotted IPv4 address) at the port for the records of the type of the
// name, as written (no search list, no default domain). Each of two tries waits half the
// time-out (at least 1 s).
DnsOutcome QueryDnsServer(const std::string& server, uint16_t port, const std::string& name,
                          uint16_t type, std::chrono::milliseconds timeout);

// The English text of an outcome ("DNS name does not exist").
const char* DnsOutcomeText(DnsOutcome outcome);

// The reverse-lookup name of a dotted IPv4 address ("10.0.0.1" -> "1.0.0.10.in-addr.arpa");
// empty for any other text.
std::string ReverseLookupName(const std::string& address);

}  // namespace ov::platform
