#include "platform/UdpEndpoint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

TEST(UdpEndpointTest, DatagramsArriveWholeOrReportedTruncated) {
  static const struct {
    const char* what;
    SocketAddress local;
    std::size_t length;
    std::size_t buffer;
    bool truncated;
  } kCases[] = {
      {"fits, IPv4", SocketAddress::LoopbackIPv4(0), 100, 512, false},
      {"exactly fills", SocketAddress::LoopbackIPv4(0), 512, 512, false},
      {"larger than the buffer", SocketAddress::LoopbackIPv4(0), 2000, 512, true},
      {"larger, IPv6", SocketAddress::LoopbackIPv6(0), 1500, 64, true},
      {"empty datagram", SocketAddress::LoopbackIPv6(0), 0, 64, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    UdpEndpoint receiver;
    ASSERT_FALSE(receiver.Bind(c.local));
    SocketAddress to = c.local;
    to.SetPort(receiver.LocalPort());
    UdpEndpoint sender;
    ASSERT_FALSE(sender.Bind(c.local));
    const std::string payload(c.length, 'd');
    const Error sent = sender.SendTo(payload.data(), payload.size(), to);
    ASSERT_FALSE(sent) << sent.Text();
    std::string buffer(c.buffer, '\0');
    UdpEndpoint::Datagram datagram;
    const Error received = receiver.ReceiveFrom(buffer.data(), buffer.size(), datagram,
                                                milliseconds(2000));
    ASSERT_FALSE(received) << received.Text();
    EXPECT_EQ(datagram.truncated, c.truncated);
    EXPECT_EQ(datagram.size, std::min(c.length, c.buffer));
    EXPECT_EQ(buffer.substr(0, datagram.size), payload.substr(0, datagram.size));
    EXPECT_EQ(datagram.from.Host(), c.local.Host());
    EXPECT_EQ(datagram.from.Port(), sender.LocalPort());
  }
}

TEST(UdpEndpointTest, NothingArrivingTimesOut) {
  UdpEndpoint receiver;
  ASSERT_FALSE(receiver.Bind(SocketAddress::LoopbackIPv4(0)));
  char buffer[16];
  UdpEndpoint::Datagram datagram;
  const Error error = receiver.ReceiveFrom(buffer, sizeof(buffer), datagram, milliseconds(20));
  EXPECT_EQ(error.Code(), ETIMEDOUT) << error.Text();
  EXPECT_EQ(datagram.size, 0u);
}

TEST(UdpEndpointTest, AConnectedEndpointSendsToItsPeer) {
  UdpEndpoint receiver;
  ASSERT_FALSE(receiver.Bind(SocketAddress::LoopbackIPv4(0)));
  UdpEndpoint sender;
  ASSERT_FALSE(sender.Connect(SocketAddress::LoopbackIPv4(receiver.LocalPort())));
  ASSERT_FALSE(sender.SetBroadcast(true));
  ASSERT_FALSE(sender.Send("<14> up", 7));
  char buffer[16];
  UdpEndpoint::Datagram datagram;
  ASSERT_FALSE(receiver.ReceiveFrom(buffer, sizeof(buffer), datagram, milliseconds(2000)));
  EXPECT_EQ(std::string(buffer, datagram.size), "<14> up");
}

TEST(UdpEndpointTest, ABoundPortFailsWithItsAddress) {
  UdpEndpoint first;
  ASSERT_FALSE(first.Bind(SocketAddress::LoopbackIPv4(0)));
  UdpEndpoint second;
  const Error error = second.Bind(SocketAddress::LoopbackIPv4(first.LocalPort()));
  EXPECT_EQ(error.Text(),
            "bind 127.0.0.1:" + std::to_string(first.LocalPort()) + ": Address already in use");
}

}  // namespace
}  // namespace ov::platform
