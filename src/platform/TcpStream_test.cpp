#include "platform/TcpStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpListener.h"
#include "testing/TLoopbackListener.h"
#include "testing/TNetworkLab.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

using Listener = ov::TLoopbackListener;

TEST(TcpStreamTest, ReadsWhatThePeerSends) {
  Listener listener;
  TcpStream connection;
  ASSERT_FALSE(connection.Connect("127.0.0.1", listener.Port(), milliseconds(2000)));
  listener.AcceptAndSend("220 ready\r\n");
  std::string text;
  EXPECT_FALSE(connection.ReceiveSome(text, 4096, milliseconds(2000)));
  EXPECT_EQ(text, "220 ready\r\n");
}

TEST(TcpStreamTest, ReadsAtMostTheGivenBytes) {
  Listener listener;
  TcpStream connection;
  ASSERT_FALSE(connection.Connect("localhost", listener.Port(), milliseconds(2000)));
  listener.AcceptAndSend("abcdefgh");
  std::string text;
  EXPECT_FALSE(connection.ReceiveSome(text, 3, milliseconds(2000)));
  EXPECT_EQ(text, "abc");
}

TEST(TcpStreamTest, SilentPeerTimesOutWithNothing) {
  Listener listener;
  TcpStream connection;
  ASSERT_FALSE(connection.Connect("127.0.0.1", listener.Port(), milliseconds(2000)));
  listener.AcceptAndSend("");
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection.ReceiveSome(text, 4096, milliseconds(300)));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(text.empty());
  EXPECT_GE(waited, milliseconds(250));
  EXPECT_LT(waited, milliseconds(2000));
}

TEST(TcpStreamTest, RefusedPortAndUnknownHostFail) {
  uint16_t closedPort;
  {
    Listener listener;
    closedPort = listener.Port();
  }
  TcpStream connection;
  Error refused = connection.Connect("127.0.0.1", closedPort, milliseconds(2000));
  ASSERT_TRUE(refused);
  EXPECT_NE(refused.Text().find("connect 127.0.0.1:"), std::string::npos) << refused.Text();
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_TRUE(connection.Connect("no-such-host.invalid", 80, milliseconds(2000)));
  std::string text;
  EXPECT_TRUE(connection.ReceiveSome(text, 10, milliseconds(10)));
}


// A listener of the test's own on IPv4 or IPv6 loopback, port 0.
TcpListener ListenOn(const SocketAddress& local) {
  TcpListener listener;
  const Error error = listener.Open(local);
  EXPECT_FALSE(error) << error.Text();
  return listener;
}

TEST(TcpStreamTest, ConnectsSendsAndReceivesOverBothFamilies) {
  static const struct {
    const char* what;
    SocketAddress local;
    const char* host;
  } kCases[] = {
      {"IPv4 loopback", SocketAddress::LoopbackIPv4(0), "127.0.0.1"},
      {"IPv6 loopback", SocketAddress::LoopbackIPv6(0), "::1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TcpListener listener = ListenOn(c.local);
    TcpStream client;
    const Error connected = client.Connect(c.host, listener.LocalPort(), milliseconds(2000));
    ASSERT_FALSE(connected) << connected.Text();
    TcpStream server;
    SocketAddress peer;
    ASSERT_FALSE(listener.Accept(server, peer, milliseconds(2000)));
    EXPECT_EQ(peer.Host(), c.host);
    EXPECT_EQ(peer.Port(), client.LocalPort());
    EXPECT_EQ(client.GetPeerAddress().Port(), listener.LocalPort());
    ASSERT_FALSE(client.SendAll("ping", milliseconds(2000)));
    char buffer[16] = {};
    std::size_t received = 0;
    ASSERT_FALSE(server.Receive(buffer, sizeof(buffer), received, milliseconds(2000)));
    EXPECT_EQ(std::string(buffer, received), "ping");
    // Shutting the sending side is seen by the peer as the end of the stream.
    ASSERT_FALSE(client.Shutdown(TcpStream::Direction::kSend));
    ASSERT_FALSE(server.Receive(buffer, sizeof(buffer), received, milliseconds(2000)));
    EXPECT_EQ(received, 0u);
  }
}

TEST(TcpStreamTest, FailuresNameTheCallTheAddressAndTheSystemText) {
  uint16_t closedPort;
  {
    TcpListener gone = ListenOn(SocketAddress::LoopbackIPv4(0));
    closedPort = gone.LocalPort();
  }
  static const struct {
    const char* what;
    std::string host;
    int code;
    std::string text;
  } kCases[] = {
      {"refused", "127.0.0.1", ECONNREFUSED,
       "connect 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused"},
      {"refused IPv6", "::1", ECONNREFUSED,
       "connect [::1]:" + std::to_string(closedPort) + ": Connection refused"},
      {"unknown name", "no-such-host.invalid", EHOSTUNREACH,
       "getaddrinfo no-such-host.invalid: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TcpStream stream;
    const Error error = stream.Connect(c.host, closedPort, milliseconds(2000));
    ASSERT_TRUE(error);
    EXPECT_EQ(error.Code(), c.code) << error.Text();
    EXPECT_EQ(error.Text().rfind(c.text, 0), 0u) << error.Text();
    EXPECT_FALSE(error.Reason().empty());
    EXPECT_FALSE(stream.IsOpen());
  }
}

TEST(TcpStreamTest, ASilentAddressTimesOutWithinItsLimit) {
  ov::TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  ASSERT_TRUE(lab.Run({"ip", "route", "add", "10.77.0.50/32", "dev", "lab0"})) << lab.Error();
  // Nothing on the link holds 10.77.0.50: the handshake goes unanswered (the kernel gives up
  // on the neighbour only after about three seconds).
  SocketAddress silent;
  ASSERT_TRUE(SocketAddress::Parse("10.77.0.50", 80, silent));
  TcpStream stream;
  const auto start = std::chrono::steady_clock::now();
  const Error error = stream.Connect(silent, milliseconds(500));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), ETIMEDOUT) << error.Text();
  EXPECT_EQ(error.Text(), "connect 10.77.0.50:80: Connection timed out");
  EXPECT_GE(took, milliseconds(450));
  EXPECT_LT(took, milliseconds(2500));
}

TEST(TcpStreamTest, APeerClosingMidSendFailsTheSendWithoutASignal) {
  TcpListener listener = ListenOn(SocketAddress::LoopbackIPv4(0));
  TcpStream client;
  ASSERT_FALSE(client.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()),
                              milliseconds(2000)));
  {
    TcpStream server;
    SocketAddress peer;
    ASSERT_FALSE(listener.Accept(server, peer, milliseconds(2000)));
    ASSERT_FALSE(server.Shutdown(TcpStream::Direction::kBoth));
  }
  // Much more than the socket buffers hold: the send is under way when the reset comes.
  const std::string block(1 << 20, 'x');
  Error error;
  for (int i = 0; i < 64 && !error; ++i) error = client.SendAll(block, milliseconds(2000));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error.Code() == EPIPE || error.Code() == ECONNRESET) << error.Text();
  EXPECT_EQ(error.Text().rfind("send 127.0.0.1:" + std::to_string(listener.LocalPort()), 0), 0u)
      << error.Text();
}

TEST(TcpStreamTest, ReceiveTimesOutAndSendTakesWhatFits) {
  TcpListener listener = ListenOn(SocketAddress::LoopbackIPv4(0));
  TcpStream client;
  ASSERT_FALSE(client.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()),
                              milliseconds(2000)));
  TcpStream server;
  SocketAddress peer;
  ASSERT_FALSE(listener.Accept(server, peer, milliseconds(2000)));
  char buffer[8];
  std::size_t received = 0;
  const Error quiet = server.Receive(buffer, sizeof(buffer), received, milliseconds(0));
  EXPECT_EQ(quiet.Code(), ETIMEDOUT) << quiet.Text();
  // A peer that never reads: sends stop taking bytes, and a zero time-out only tries.
  const std::string block(1 << 20, 'x');
  std::size_t sent = 1;
  Error full;
  for (int i = 0; i < 256 && !full; ++i) full = client.Send(block.data(), block.size(), sent, milliseconds(0));
  EXPECT_EQ(full.Code(), ETIMEDOUT) << full.Text();
  EXPECT_EQ(sent, 0u);
}

TEST(TcpListenerTest, ABoundPortFailsWithThePortAndTheSystemText) {
  TcpListener first = ListenOn(SocketAddress::LoopbackIPv4(0));
  TcpListener second;
  const Error error = second.Open(SocketAddress::LoopbackIPv4(first.LocalPort()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), EADDRINUSE);
  EXPECT_EQ(error.Text(),
            "bind 127.0.0.1:" + std::to_string(first.LocalPort()) + ": Address already in use");
  EXPECT_EQ(error.Reason(), "Address already in use");
  EXPECT_FALSE(second.IsOpen());
}

TEST(TcpListenerTest, AcceptTimesOutOrEndsWhenWoken) {
  TcpListener listener = ListenOn(SocketAddress::LoopbackIPv4(0));
  TcpStream stream;
  SocketAddress peer;
  EXPECT_EQ(listener.Accept(stream, peer, milliseconds(20)).Code(), ETIMEDOUT);
  WakeEvent stop;
  ASSERT_FALSE(stop.Open());
  std::thread stopper([&] { stop.Set(); });
  EXPECT_EQ(listener.Accept(stream, peer, milliseconds::max(), &stop).Code(), ECANCELED);
  stopper.join();
  EXPECT_FALSE(stream.IsOpen());
}

}  // namespace
}  // namespace ov::platform
