#include "platform/TcpConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

// A listener on a free loopback port; it accepts only when asked to.
class Listener {
 public:
  Listener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_fd, 5);
    socklen_t length = sizeof(address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~Listener() {
    if (m_peer >= 0) ::close(m_peer);
    ::close(m_fd);
  }
  uint16_t Port() const { return m_port; }
  void AcceptAndSend(const std::string& text) {
    m_peer = ::accept(m_fd, nullptr, nullptr);
    if (!text.empty()) ::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL);
  }

 private:
  int m_fd = -1;
  int m_peer = -1;
  uint16_t m_port = 0;
};

TEST(TcpConnectionTest, ReadsWhatThePeerSends) {
  Listener listener;
  TcpConnection connection;
  ASSERT_FALSE(connection.Connect("127.0.0.1", listener.Port(), milliseconds(2000)));
  listener.AcceptAndSend("220 ready\r\n");
  std::string text;
  EXPECT_FALSE(connection.ReceiveSome(text, 4096, milliseconds(2000)));
  EXPECT_EQ(text, "220 ready\r\n");
}

TEST(TcpConnectionTest, ReadsAtMostTheGivenBytes) {
  Listener listener;
  TcpConnection connection;
  ASSERT_FALSE(connection.Connect("localhost", listener.Port(), milliseconds(2000)));
  listener.AcceptAndSend("abcdefgh");
  std::string text;
  EXPECT_FALSE(connection.ReceiveSome(text, 3, milliseconds(2000)));
  EXPECT_EQ(text, "abc");
}

TEST(TcpConnectionTest, SilentPeerTimesOutWithNothing) {
  Listener listener;
  TcpConnection connection;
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

TEST(TcpConnectionTest, RefusedPortAndUnknownHostFail) {
  uint16_t closedPort;
  {
    Listener listener;
    closedPort = listener.Port();
  }
  TcpConnection connection;
  Error refused = connection.Connect("127.0.0.1", closedPort, milliseconds(2000));
  ASSERT_TRUE(refused);
  EXPECT_NE(refused.Text().find("connect 127.0.0.1:"), std::string::npos) << refused.Text();
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_TRUE(connection.Connect("no-such-host.invalid", 80, milliseconds(2000)));
  std::string text;
  EXPECT_TRUE(connection.ReceiveSome(text, 10, milliseconds(10)));
}

}  // namespace
}  // namespace ov::platform
