#include "platform/IcmpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ov::platform {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}
void Put32(Bytes& bytes, uint32_t value) {
  Put16(bytes, static_cast<uint16_t>(value >> 16));
  Put16(bytes, static_cast<uint16_t>(value));
}

// An IPv4 datagram from `from` to `to` carrying the payload (protocol 1 unless told).
Bytes Ipv4(uint32_t from, uint32_t to, const Bytes& payload, uint8_t protocol = 1,
           int optionWords = 0) {
  Bytes bytes = {static_cast<uint8_t>(0x45 + optionWords), 0};
  Put16(bytes, static_cast<uint16_t>(20 + optionWords * 4 + payload.size()));
  Put32(bytes, 0);
  bytes.push_back(64);
  bytes.push_back(protocol);
  Put16(bytes, 0);
  Put32(bytes, from);
  Put32(bytes, to);
  bytes.insert(bytes.end(), static_cast<std::size_t>(optionWords) * 4, 1);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes Icmp(uint8_t type, uint8_t code, uint16_t identifier, uint16_t sequence,
           const Bytes& rest = {}) {
  Bytes bytes = {type, code, 0, 0};
  Put16(bytes, identifier);
  Put16(bytes, sequence);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// An error message of the type about the echo request (identifier, sequence) to `to`.
Bytes ErrorAbout(uint8_t type, uint32_t router, uint32_t to, uint16_t identifier,
                 uint16_t sequence, std::size_t keep = 1000) {
  Bytes quoted = Ipv4(0x0A000001, to, Icmp(8, 0, identifier, sequence));
  if (quoted.size() > keep) quoted.resize(keep);
  Bytes error = {type, 0, 0, 0, 0, 0, 0, 0};
  error.insert(error.end(), quoted.begin(), quoted.end());
  return Ipv4(router, 0x0A000001, error);
}

TEST(IcmpSocketTest, RawPacketsThatAnswerAnEcho) {
  static const struct {
    const char* name;
    Bytes packet;
    bool parsed;
    uint8_t type;
    uint32_t from;
    uint32_t destination;
    uint16_t identifier;
    uint16_t sequence;
  } kCases[] = {
      {"reply", Ipv4(0x0A000009, 0x0A000001, Icmp(0, 0, 0x1234, 7)), true, 0, 0x0A000009,
       0x0A000009, 0x1234, 7},
      {"reply behind options", Ipv4(0x0A000009, 0x0A000001, Icmp(0, 0, 0x1234, 7), 1, 2), true,
       0, 0x0A000009, 0x0A000009, 0x1234, 7},
      {"time exceeded", ErrorAbout(11, 0x0A000005, 0x0A000009, 0xBEEF, 3), true, 11,
       0x0A000005, 0x0A000009, 0xBEEF, 3},
      {"unreachable", ErrorAbout(3, 0x0A000005, 0x0A000009, 0xBEEF, 4), true, 3, 0x0A000005,
       0x0A000009, 0xBEEF, 4},
      {"own request seen on loopback", Ipv4(0x7F000001, 0x7F000001, Icmp(8, 0, 1, 1)), false, 0, 0, 0, 0, 0},
      {"other type", Ipv4(0x0A000009, 0x0A000001, Icmp(13, 0, 1, 1)), false, 0, 0, 0, 0, 0},
      {"not ICMP", Ipv4(0x0A000009, 0x0A000001, Icmp(0, 0, 1, 1), 17), false, 0, 0, 0, 0, 0},
      {"cut reply", Ipv4(0x0A000009, 0x0A000001, Bytes{0, 0, 0, 0, 0x12}), false, 0, 0, 0, 0, 0},
      {"error quoting too little", ErrorAbout(11, 0x0A000005, 0x0A000009, 1, 1, 24), false, 0, 0, 0, 0, 0},
      {"error quoting no request", Ipv4(0x0A000005, 0x0A000001,
                                        [] {
                                          Bytes e = {11, 0, 0, 0, 0, 0, 0, 0};
                                          Bytes q = Ipv4(1, 2, Icmp(0, 0, 1, 1));
                                          e.insert(e.end(), q.begin(), q.end());
                                          return e;
                                        }()),
       false, 0, 0, 0, 0, 0},
      {"IPv6 version", [] {
         Bytes b = Ipv4(1, 2, Icmp(0, 0, 1, 1));
         b[0] = 0x65;
         return b;
       }(),
       false, 0, 0, 0, 0, 0},
      {"header length below 20", [] {
         Bytes b = Ipv4(1, 2, Icmp(0, 0, 1, 1));
         b[0] = 0x44;
         return b;
       }(),
       false, 0, 0, 0, 0, 0},
      {"empty", Bytes{}, false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    IcmpAnswer answer;
    ASSERT_EQ(ParseRawIcmpPacket(c.packet.data(), c.packet.size(), answer), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(answer.type, c.type);
    EXPECT_EQ(answer.from, c.from);
    EXPECT_EQ(answer.destination, c.destination);
    EXPECT_EQ(answer.identifier, c.identifier);
    EXPECT_EQ(answer.sequence, c.sequence);
  }
}

TEST(IcmpSocketTest, PingSocketReplies) {
  const Bytes reply = Icmp(0, 0, 0x0042, 9);
  IcmpAnswer answer;
  ASSERT_TRUE(ParseIcmpEchoReply(reply.data(), reply.size(), 0x0A000009, answer));
  EXPECT_EQ(answer.from, 0x0A000009u);
  EXPECT_EQ(answer.destination, 0x0A000009u);
  EXPECT_EQ(answer.identifier, 0x0042);
  EXPECT_EQ(answer.sequence, 9);
  const Bytes request = Icmp(8, 0, 1, 1);
  EXPECT_FALSE(ParseIcmpEchoReply(request.data(), request.size(), 1, answer));
  EXPECT_FALSE(ParseIcmpEchoReply(reply.data(), 7, 1, answer));
}

TEST(IcmpSocketTest, ChecksumOfRfc1071) {
  // An echo request with identifier 1 and sequence 1: the sum of the words is 0x0802.
  const Bytes request = Icmp(8, 0, 1, 1);
  EXPECT_EQ(IcmpChecksum(request.data(), request.size()), 0xF7FD);
  Bytes withSum = request;
  withSum[2] = 0xF7;
  withSum[3] = 0xFD;
  EXPECT_EQ(IcmpChecksum(withSum.data(), withSum.size()), 0);
  const Bytes odd = {0x01};
  EXPECT_EQ(IcmpChecksum(odd.data(), odd.size()), 0xFEFF);
}

TEST(IcmpSocketTest, DottedAddresses) {
  static const struct {
    const char* text;
    bool ok;
    uint32_t address;
  } kCases[] = {
      {"10.0.0.1", true, 0x0A000001},  {"255.255.255.255", true, 0xFFFFFFFF},
      {"0.0.0.0", true, 0},            {"", false, 0},
      {"host.example", false, 0},      {"10.0.0", false, 0},
      {"10.0.0.256", false, 0},        {"10.0.0.1 ", false, 0},
      {"10.0.0.1.2", false, 0},        {"0x0A.0.0.1", false, 0},
      {"1000.0.0.1", false, 0},        {"-1.0.0.1", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    uint32_t address = 7;
    EXPECT_EQ(ParseIpv4(c.text, address), c.ok);
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(Ipv4Text(address), c.text);
    }
  }
}

// Tests run as root: raw sockets open. Each raw socket sees only its own replies.
TEST(IcmpSocketTest, RawSocketEchoesOnLoopbackAndKeepsToItsIdentifier) {
  std::unique_ptr<IcmpSocket> first = IcmpSocket::MakeRaw();
  std::unique_ptr<IcmpSocket> second = IcmpSocket::MakeRaw();
  ASSERT_FALSE(first->Open()) << "raw ICMP sockets need CAP_NET_RAW";
  ASSERT_FALSE(second->Open());
  ASSERT_NE(first->Identifier(), second->Identifier());
  ASSERT_FALSE(first->SendEcho(0x7F000001, 5, 64));
  IcmpAnswer answer;
  const Error error = first->Receive(answer, std::chrono::seconds(5));
  ASSERT_FALSE(error) << error.Text();
  EXPECT_EQ(answer.type, IcmpAnswer::kEchoReply);
  EXPECT_EQ(answer.from, 0x7F000001u);
  EXPECT_EQ(answer.identifier, first->Identifier());
  EXPECT_EQ(answer.sequence, 5);
  const Error other = second->Receive(answer, std::chrono::milliseconds(200));
  EXPECT_EQ(other.Code(), ETIMEDOUT) << other.Text();
  first->Close();
  EXPECT_EQ(first->SendEcho(0x7F000001, 6, 64).Code(), EBADF);
}

TEST(IcmpSocketTest, DefaultSocketOpensAndEchoes) {
  std::unique_ptr<IcmpSocket> socket = IcmpSocket::MakeDefault();
  ASSERT_FALSE(socket->Open());
  ASSERT_FALSE(socket->SendEcho(0x7F000001, 1, 255));
  IcmpAnswer answer;
  ASSERT_FALSE(socket->Receive(answer, std::chrono::seconds(5)));
  EXPECT_EQ(answer.identifier, socket->Identifier());
}

}  // namespace
}  // namespace ov::platform
