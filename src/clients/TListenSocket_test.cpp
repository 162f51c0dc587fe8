#include "clients/TListenSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/LoopbackSockets.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// A listener whose connections echo what they receive; counts the connections it made.
class TEchoListener : public TListenSocket {
 public:
  TEchoListener() = default;
  TEchoListener(int handle, const TString& address, uint16_t port)
      : TListenSocket(handle, address, port) {}
  ~TEchoListener() override { StopServing(); }

  TRefPtr<TListenSocket> CreateConnection(int handle, const TString& address,
                                          uint16_t port) override {
    // The address first: a test that has seen the count go up reads it next.
    m_lastAddress = address.Str();
    ++m_created;
    return TRefPtr<TListenSocket>(new TEchoListener(handle, address, port));
  }
  bool OnData(const char* buffer, int length) override {
    Send(buffer, length);
    return true;
  }

  int Created() const { return m_created.load(); }
  std::string m_lastAddress;

 private:
  std::atomic<int> m_created{0};
};

class TListenSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_listener.Create(0, TSocket::kTcp));
    ASSERT_TRUE(m_listener.Bind(0));
    m_port = m_listener.GetLocalPort();
    ASSERT_NE(m_port, 0);
  }
  void TearDown() override {
    m_listener.Close();
    for (int fd : m_clients) ::close(fd);
  }

  int Connect() {
    const int fd = ConnectToLoopback(m_port);
    if (fd >= 0) m_clients.push_back(fd);
    return fd;
  }

  // What arrives on the client within the time-out (empty when nothing does).
  static std::string ReceiveWithin(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return {};
    char buffer[256];
    const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
  }

  TEchoListener m_listener;
  uint16_t m_port = 0;
  std::vector<int> m_clients;
};

TEST_F(TListenSocketTest, ASilentClientIsClosedAfterALittleMoreThanFiveSeconds) {
  ASSERT_TRUE(m_listener.Listen());
  const int client = Connect();
  ASSERT_GE(client, 0);
  ASSERT_TRUE(WaitUntil([this] { return m_listener.GetConnectionCount() == 1; }, 5s));
  const auto accepted = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([this] { return m_listener.GetConnectionCount() == 0; }, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - accepted, 4900ms);
  // The server's side is closed: the client reads the end of the stream.
  char byte = 0;
  EXPECT_EQ(0, ::recv(client, &byte, 1, 0));
}

TEST_F(TListenSocketTest, TwoClientsAreBothAccepted) {
  ASSERT_TRUE(m_listener.Listen());
  ASSERT_GE(Connect(), 0);
  ASSERT_GE(Connect(), 0);
  EXPECT_TRUE(WaitUntil([this] { return m_listener.GetConnectionCount() == 2; }, 5s));
  EXPECT_EQ(2, m_listener.Created());
}

TEST_F(TListenSocketTest, AClientThatClosedIsRemoved) {
  ASSERT_TRUE(m_listener.Listen());
  const int client = Connect();
  ASSERT_GE(client, 0);
  ASSERT_TRUE(WaitUntil([this] { return m_listener.GetConnectionCount() == 1; }, 5s));
  ::shutdown(client, SHUT_RDWR);
  EXPECT_TRUE(WaitUntil([this] { return m_listener.GetConnectionCount() == 0; }, 10s));
}

TEST_F(TListenSocketTest, CloseWithoutConnectionsReturnsAtOnce) {
  ASSERT_TRUE(m_listener.Listen());
  ASSERT_TRUE(m_listener.IsServing());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(m_listener.Close());
  // The stop event wakes the poll: no pass runs to its end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, TListenSocket::kPassWait);
  EXPECT_FALSE(m_listener.IsOpen());
  EXPECT_FALSE(m_listener.IsServing());
}

TEST_F(TListenSocketTest, ARefusedPeerNeverReachesCreateConnection) {
  m_listener.GetAllowedHosts().Add(TString("127.0.0.2"));
  ASSERT_TRUE(m_listener.Listen());
  const int refused = Connect();
  ASSERT_GE(refused, 0);
  // The refused peer is closed by the listener.
  char byte = 0;
  pollfd entry{refused, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&entry, 1, 5000));
  EXPECT_LE(::recv(refused, &byte, 1, 0), 0);
  EXPECT_EQ(0, m_listener.Created());

  const int admitted = ConnectToLoopbackFrom(m_port, "127.0.0.2");
  ASSERT_GE(admitted, 0);
  m_clients.push_back(admitted);
  ASSERT_TRUE(WaitUntil([this] { return m_listener.Created() == 1; }, 5s));
  EXPECT_EQ("127.0.0.2", m_listener.m_lastAddress);
}

TEST_F(TListenSocketTest, ATalkingClientIsAnsweredBesideFiftySilentOnes) {
  ASSERT_TRUE(m_listener.Listen());
  for (int i = 0; i < 50; ++i) {
    ASSERT_GE(Connect(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_listener.GetConnectionCount() == i + 1; }, 5s));
  }
  const int talker = Connect();
  ASSERT_GE(talker, 0);
  ASSERT_EQ(4, ::send(talker, "ping", 4, MSG_NOSIGNAL));
  // Well before the silent ones could each have held a pass for a second.
  EXPECT_EQ("ping", ReceiveWithin(talker, 3s));
  EXPECT_EQ(51, m_listener.Created());
}

TEST_F(TListenSocketTest, AListenerWithoutConnectionObjectsClosesWhatItAccepts) {
  TListenSocket plain;
  ASSERT_TRUE(plain.Create(0, TSocket::kTcp));
  ASSERT_TRUE(plain.Bind(0));
  ASSERT_TRUE(plain.Listen());
  const int client = ConnectToLoopback(plain.GetLocalPort());
  ASSERT_GE(client, 0);
  pollfd entry{client, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&entry, 1, 5000));
  char byte = 0;
  EXPECT_LE(::recv(client, &byte, 1, 0), 0);
  ::close(client);
  EXPECT_EQ(0, plain.GetConnectionCount());
  EXPECT_TRUE(plain.Close());
}

}  // namespace
}  // namespace ov
