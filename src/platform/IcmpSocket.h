// The ICMP echo socket: stands in for the ICMP library's handle (IcmpCreateFile, IcmpSendEcho,
// IcmpCloseHandle). An abstract class handed to its user by constructor, so tests can script
// the answers; two Linux implementations: a raw socket (needs CAP_NET_RAW) and a ping socket
// (SOCK_DGRAM/IPPROTO_ICMP, admitted by net.ipv4.ping_group_range). It sends echo requests
// without data and hands back the echo replies and the ICMP errors about echoes; matching an
// answer to its echo is the caller's. One thread at a time; closes with the object.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

// One answer about an echo request: a reply, or an error message that quotes the request.
// Addresses are IPv4 numbers in host order (10.0.0.1 is 0x0A000001).
struct IcmpAnswer {
  static constexpr uint8_t kEchoReply = 0;
  static constexpr uint8_t kUnreachable = 3;
  static constexpr uint8_t kTimeExceeded = 11;

  uint8_t type = 0;  // the ICMP type of the answer: kEchoReply or an error type
  uint8_t code = 0;
  uint32_t from = 0;         // who answered: the host, or the router that reports an error
  uint32_t destination = 0;  // whom the echo went to (a reply: its sender)
  uint16_t identifier = 0;   // of the echo answered
  uint16_t sequence = 0;
};

class IcmpSocket {
 public:
  enum class Path { kRaw, kPing };

  virtual ~IcmpSocket() = default;

  // Opens the socket (closing one held before). Fails naming the call when the system
  // refuses it (EPERM for a raw socket without the capability, EACCES for a ping socket
  // outside net.ipv4.ping_group_range).
  virtual Error Open() = 0;
  virtual void Close() = 0;
  // The identifier every echo of this socket carries, fixed by Open (a ping socket's is the
  // one the kernel gave it).
  virtual uint16_t Identifier() const = 0;
  // One echo request without data, with the time-to-live, to destination (host order).
  virtual Error SendEcho(uint32_t destination, uint16_t sequence, int timeToLive) = 0;
  // Waits up to the time-out for the next answer about an echo; messages that are none (the
  // own requests a raw socket sees on loopback, other ICMP types, damaged packets) are
  // skipped. Nothing in time is ETIMEDOUT.
  virtual Error Receive(IcmpAnswer& answer, std::chrono::milliseconds timeout) = 0;

  // The Linux implementations.
  static std::unique_ptr<IcmpSocket> MakeRaw();
  static std::unique_ptr<IcmpSocket> MakePing();
  // A raw socket when the process may open one, else a ping socket.
  static std::unique_ptr<IcmpSocket> MakeDefault();
};

// Reads one ICMP message as a raw socket delivers it (behind its IPv4 header). False for
// anything that is not an echo reply or an error quoting an echo request.
bool ParseRawIcmpPacket(const uint8_t* data, std::size_t size, IcmpAnswer& answer);
// Reads one ICMP message as a ping socket delivers it (no IP header; the sender comes with
// the datagram). False for anything that is not an echo reply.
bool ParseIcmpEchoReply(const uint8_t* data, std::size_t size, uint32_t from,
                        IcmpAnswer& answer);
// The ICMP checksum (RFC 1071) of the bytes.
uint16_t IcmpChecksum(const uint8_t* data, std::size_t size);
// "10.0.0.1" for 0x0A000001.
std::string Ipv4Text(uint32_t address);
// The number of a dotted IPv4 address of four decimal parts; false for anything else.
bool ParseIpv4(const std::string& text, uint32_t& address);

}  // namespace ov::platform
