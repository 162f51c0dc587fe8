// Reads arbitrary bytes as an ICMP message from the network, both as a raw socket delivers it
// (behind an IPv4 header) and as a ping socket does: a message that parses must carry an
// answer type the socket hands on, and nothing may be read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/IcmpSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ov::platform;
  // A copy of exactly the size, so that the sanitizer sees any read beyond it.
  const std::vector<uint8_t> bytes(data, data + size);
  IcmpAnswer answer;
  if (ParseRawIcmpPacket(bytes.data(), bytes.size(), answer)) {
    if (answer.type == IcmpAnswer::kEchoReply && answer.from != answer.destination) {
      __builtin_trap();
    }
  }
  IcmpAnswer reply;
  if (ParseIcmpEchoReply(bytes.data(), bytes.size(), 0x0A000001, reply)) {
    if (reply.type != IcmpAnswer::kEchoReply || reply.from != 0x0A000001) __builtin_trap();
  }
  IcmpChecksum(bytes.data(), bytes.size());
  return 0;
}
