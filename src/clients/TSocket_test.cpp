#include "clients/TSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "testing/TFakeClock.h"
#include "testing/TLoopbackListener.h"
#include "testing/TNginxPeer.h"
#include "testing/TSilentListener.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the names it is asked to resolve; resolves none.
class TCountingSocket : public TSocket {
 public:
  int resolved = 0;

 protected:
  bool ResolveName(const TString&, in_addr&) override {
    ++resolved;
    return false;
  }
};

class TLastErrorSocket : public TSocket {
 public:
  int lastError = 0;
  void OnError(int error) override { lastError = error; }
};

class TErrorNotingSocket : public TSocket {
 public:
  int errors = 0;
  void OnError(int) override { ++errors; }
};

TEST(TSocketTest, CreateMakesTheKindsItKnowsOnly) {
  static const struct {
    int kind;
    bool made;
  } kCases[] = {{TSocket::kTcp, true}, {TSocket::kUdp, true}, {3, false}, {0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    TSocket socket;
    EXPECT_EQ(socket.Create(0, c.kind), c.made);
    EXPECT_EQ(socket.IsOpen(), c.made);
    EXPECT_EQ(socket.GetKind(), c.made ? c.kind : TSocket::kNone);
  }
}

TEST(TSocketTest, ConnectsToADottedAddressWithoutTheResolver) {
  TLoopbackListener listener;
  std::thread server([&] { listener.AcceptAndSend("hello"); });
  TCountingSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  EXPECT_TRUE(socket.Connect("127.0.0.1", listener.Port()));
  server.join();
  EXPECT_EQ(socket.resolved, 0);
  EXPECT_EQ(socket.GetPeerAddress(), "127.0.0.1");
  EXPECT_EQ(socket.GetPort(), listener.Port());
  char buffer[16] = {};
  EXPECT_EQ(socket.ReceiveTimeout(buffer, sizeof(buffer), 2), 5);
  EXPECT_EQ(std::string(buffer), "hello");
}

TEST(TSocketTest, ANameGoesToTheResolverAndAnUnknownOneConnectsNothing) {
  TCountingSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  EXPECT_FALSE(socket.Connect("no-such-host.invalid", 21));
  EXPECT_EQ(socket.resolved, 1);
  EXPECT_EQ(socket.GetPeerAddress(), "");
}

TEST(TSocketTest, LocalhostResolves) {
  TLoopbackListener listener;
  std::thread server([&] { listener.AcceptAndSend(""); });
  TSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  EXPECT_TRUE(socket.Connect("localhost", listener.Port()));
  server.join();
  EXPECT_EQ(socket.GetPeerAddress(), "127.0.0.1");
}

TEST(TSocketTest, AClosedPortRefusesAtOnce) {
  const uint16_t port = FindClosedLoopbackPort();
  TSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  const auto start = Clock::now();
  EXPECT_FALSE(socket.Connect("127.0.0.1", port));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(TSocketTest, ConnectGivesUpAfterItsTimeOut) {
  TSilentListener listener;
  TSocket socket;
  EXPECT_EQ(socket.GetConnectTimeout(), TInitSettings::kDefaultConnectTimeout);
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  socket.SetConnectTimeout(std::chrono::milliseconds(700));
  const auto start = Clock::now();
  EXPECT_FALSE(socket.Connect("127.0.0.1", listener.Port()));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(650));
  EXPECT_LT(took, std::chrono::seconds(5));
  // The socket keeps its blocking mode.
  EXPECT_FALSE(socket.IsNonBlocking());
}

TEST(TSocketTest, ReceiveTimeoutWaitsTheSecondsAndLeavesTheSocketNonBlocking) {
  TLoopbackListener listener;
  std::thread server([&] { listener.AcceptAndSend(""); });
  TSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port()));
  server.join();
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(socket.ReceiveTimeout(buffer, sizeof(buffer), 1), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950));
  EXPECT_TRUE(socket.IsNonBlocking());
}

TEST(TSocketTest, APeerThatClosedGivesZeroAtOnce) {
  TSocket socket;
  {
    TLoopbackListener listener;
    std::thread server([&] { listener.AcceptAndSend(""); });
    ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port()));
    server.join();
  }
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(socket.ReceiveTimeout(buffer, sizeof(buffer), 3), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(TSocketTest, SendOnANonBlockingSocketLeavesItNonBlocking) {
  TSocket server;
  ASSERT_TRUE(server.Create(0, TSocket::kTcp));
  ASSERT_TRUE(server.Bind(0));
  ASSERT_TRUE(server.Listen());
  TSocket client;
  ASSERT_TRUE(client.Create(0, TSocket::kTcp));
  ASSERT_TRUE(client.Connect("127.0.0.1", server.GetLocalPort()));
  int handle = -1;
  TString address;
  uint16_t port = 0;
  ASSERT_TRUE(server.Accept(handle, address, port, true));
  TSocket accepted(handle, address, port);
  ASSERT_TRUE(client.SetNonBlocking());
  EXPECT_EQ(client.Send("QUIT\r\n", 6), 6);
  EXPECT_TRUE(client.IsNonBlocking());
  char buffer[16] = {};
  EXPECT_EQ(accepted.Receive(buffer, sizeof(buffer)), 6);
  EXPECT_EQ(std::string(buffer), "QUIT\r\n");
}

TEST(TSocketTest, AcceptAdmitsByTheHostLists) {
  static const struct {
    const char* allowed;  // null: list empty
    const char* denied;
    bool admitted;
  } kCases[] = {
      {nullptr, nullptr, true},          {"127.0.0.1", nullptr, true},
      {"10.0.0.1", nullptr, false},      {nullptr, "127.0.0.1", false},
      {"127.0.0.1", "127.0.0.1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << (c.allowed ? c.allowed : "-") << " / " << (c.denied ? c.denied : "-"));
    TSocket server;
    ASSERT_TRUE(server.Create(0, TSocket::kTcp));
    ASSERT_TRUE(server.Bind(0));
    ASSERT_TRUE(server.Listen());
    EXPECT_TRUE(server.IsListening());
    if (c.allowed != nullptr) server.GetAllowedHosts().Add(TString(c.allowed));
    if (c.denied != nullptr) server.GetDeniedHosts().Add(TString(c.denied));
    TSocket client;
    ASSERT_TRUE(client.Create(0, TSocket::kTcp));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetLocalPort()));
    int handle = -1;
    TString address("unchanged");
    uint16_t port = 0;
    EXPECT_EQ(server.Accept(handle, address, port, true), c.admitted);
    if (c.admitted) {
      EXPECT_EQ(address, "127.0.0.1");
      EXPECT_EQ(ntohs(port), client.GetLocalPort());
      ::close(handle);
    } else {
      EXPECT_EQ(address, "");
      // The refused peer sees its connection closed.
      char buffer[4];
      EXPECT_LE(client.ReceiveTimeout(buffer, sizeof(buffer), 2), 0);
    }
  }
}

TEST(TSocketTest, BindAndListenFailuresCloseTheSocketAndCallTheHook) {
  TSocket first;
  ASSERT_TRUE(first.Create(0, TSocket::kTcp));
  ASSERT_TRUE(first.Bind(0));
  ASSERT_TRUE(first.Listen());
  TErrorNotingSocket second;
  ASSERT_TRUE(second.Create(0, TSocket::kTcp));
  EXPECT_FALSE(second.Bind(first.GetLocalPort()));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.errors, 1);
  EXPECT_FALSE(second.Listen());
  EXPECT_EQ(second.errors, 2);
}

TEST(TSocketTest, DatagramsCarryTheSenderAddressAndPort) {
  TSocket receiver;
  ASSERT_TRUE(receiver.Create(0, TSocket::kUdp));
  ASSERT_TRUE(receiver.Bind(0));
  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  ASSERT_TRUE(sender.Bind(0));
  EXPECT_EQ(sender.SendTo("ping", 4, receiver.GetLocalPort(), "127.0.0.1"), 4);
  ASSERT_TRUE(receiver.WaitForData(2));
  char buffer[16] = {};
  uint16_t port = 0;
  TString address;
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof(buffer), port, address), 4);
  EXPECT_EQ(std::string(buffer), "ping");
  EXPECT_EQ(address, "127.0.0.1");
  // As received: network byte order.
  EXPECT_EQ(port, htons(sender.GetLocalPort()));
  // SendTo resolves no names.
  EXPECT_EQ(sender.SendTo("x", 1, receiver.GetLocalPort(), "localhost"), -1);
}

TEST(TSocketTest, ADatagramLongerThanTheBufferIsAnError) {
  TLastErrorSocket receiver;
  ASSERT_TRUE(receiver.Create(0, TSocket::kUdp));
  ASSERT_TRUE(receiver.Bind(0));
  TSocket sender;
  ASSERT_TRUE(sender.Create(0, TSocket::kUdp));
  const std::string big(600, 'x');
  ASSERT_EQ(sender.SendTo(big.data(), 600, receiver.GetLocalPort(), "127.0.0.1"), 600);
  ASSERT_EQ(sender.SendTo("next", 4, receiver.GetLocalPort(), "127.0.0.1"), 4);
  char buffer[516] = {};
  uint16_t port = 0;
  TString address;
  ASSERT_TRUE(receiver.WaitForData(2));
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof(buffer), port, address), -1);
  EXPECT_EQ(receiver.lastError, EMSGSIZE);
  // The long one is gone; the next arrives whole.
  ASSERT_TRUE(receiver.WaitForData(2));
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof(buffer), port, address), 4);
  EXPECT_EQ(std::string(buffer, 4), "next");
}

TEST(TSocketTest, WaitReadableTimesOut) {
  TSocket receiver;
  ASSERT_TRUE(receiver.Create(0, TSocket::kUdp));
  ASSERT_TRUE(receiver.Bind(0));
  EXPECT_FALSE(receiver.WaitReadable(0));
}

TEST(TSocketTest, IsActiveForFiveSecondsAfterTheLastData) {
  TFakeClock clock;
  TSocket socket;
  socket.SetClock(clock);
  EXPECT_TRUE(socket.IsActive());
  clock.Advance(5);
  EXPECT_TRUE(socket.IsActive());
  clock.Advance(1);
  EXPECT_FALSE(socket.IsActive());
  socket.UpdateActivityTime();
  EXPECT_TRUE(socket.IsActive());
}

TEST(TSocketTest, CloseAllowsANewCreate) {
  TSocket socket;
  ASSERT_TRUE(socket.Create(0, TSocket::kTcp));
  EXPECT_TRUE(socket.SetKeepAlive(true));
  EXPECT_TRUE(socket.Close());
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_FALSE(socket.SetKeepAlive(true));
  EXPECT_TRUE(socket.Create(0, TSocket::kUdp));
  EXPECT_EQ(socket.GetKind(), TSocket::kUdp);
}

}  // namespace
}  // namespace ov
