#include "testing/TVsftpdPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "testing/LoopbackSockets.h"

#include "testing/TTextClient.h"

namespace ov {
namespace {

class TVsftpdPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_peer.IsRunning()) << m_peer.GetStartError(); }

  TVsftpdPeer m_peer;
};

TEST_F(TVsftpdPeerTest, LogsInAnonymouslyAndAsTheUser) {
  static const struct {
    const char* user;
    const char* password;
    const char* passwordReply;
  } kCases[] = {
      {"anonymous", nullptr, "230 "},
      {"ovtest", "ftp-Secret1", "230 "},
      {"ovtest", "wrong", "530 "},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(std::string(entry.user) + " " + (entry.password ? entry.password : "-"));
    TTextClient client(m_peer.GetPort());
    ASSERT_TRUE(client.ReadUntil("220 "));
    client.Send(std::string("USER ") + entry.user + "\r\n");
    if (entry.password != nullptr) {
      ASSERT_TRUE(client.ReadUntil("331 "));
      client.Send(std::string("PASS ") + entry.password + "\r\n");
    }
    EXPECT_TRUE(client.ReadUntil(entry.passwordReply)) << client.Received();
    if (std::string(entry.passwordReply) == "230 ") {
      client.Send("PWD\r\n");
      EXPECT_TRUE(client.ReadUntil("257 \"/\"")) << client.Received();
    }
  }
}

TEST_F(TVsftpdPeerTest, SendsAFileInActiveMode) {
  // Our side of the data connection: a listener the server connects to after PORT.
  uint16_t dataPort = 0;
  const int listener = ListenOnLoopback(1, dataPort);
  ASSERT_GE(listener, 0);

  TTextClient client(m_peer.GetPort());
  ASSERT_TRUE(client.ReadUntil("220 "));
  client.Send("USER ovtest\r\n");
  ASSERT_TRUE(client.ReadUntil("331 "));
  client.Send("PASS ftp-Secret1\r\n");
  ASSERT_TRUE(client.ReadUntil("230 "));
  client.Send("PORT 127,0,0,1," + std::to_string(dataPort / 256) + "," +
              std::to_string(dataPort % 256) + "\r\n");
  ASSERT_TRUE(client.ReadUntil("200 ")) << client.Received();
  client.Send("RETR user.txt\r\n");
  ASSERT_TRUE(client.ReadUntil("150 ")) << client.Received();

  pollfd entry{listener, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&entry, 1, 10000));
  const int data = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(data, 0);
  std::string content;
  char buffer[256];
  ssize_t count = 0;
  while ((count = ::recv(data, buffer, sizeof(buffer), 0)) > 0) content.append(buffer, count);
  ::close(data);
  ::close(listener);
  EXPECT_EQ("user file\n", content);
  EXPECT_TRUE(client.ReadUntil("226 ")) << client.Received();
}

}  // namespace
}  // namespace ov
