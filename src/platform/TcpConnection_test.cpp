#include "platform/TcpConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testing/TLoopbackListener.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

using Listener = ov::TLoopbackListener;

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
