#include "testing/TSmtpPeer.h"

#include <gtest/gtest.h>

#include "testing/TNetworkLab.h"
#include "testing/TTextClient.h"

namespace ov {
namespace {

TEST(TSmtpPeerTest, GreetsAndComesBackOnItsPortAfterAStop) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const uint16_t port = peer.GetPort();
  {
    TTextClient client(port);
    ASSERT_TRUE(client.ReadUntil("220 ")) << client.Received();
    client.Send("EHLO orvanta.test\r\n");
    EXPECT_TRUE(client.ReadUntil("250 ")) << client.Received();
    client.Send("QUIT\r\n");
    EXPECT_TRUE(client.ReadUntil("221 ")) << client.Received();
  }

  peer.Stop();
  EXPECT_FALSE(peer.IsRunning());
  EXPECT_FALSE(TTextClient(port).IsConnected());

  ASSERT_TRUE(peer.Start()) << peer.GetStartError();
  EXPECT_EQ(port, peer.GetPort());
  // The start script's readiness probe counts too, and the server may log it a moment late.
  const int before = peer.CountConnections();
  TTextClient client(port);
  EXPECT_TRUE(client.ReadUntil("220 ")) << client.Received();
  EXPECT_GE(peer.CountConnections(), before + 1);
}

TEST(TSmtpPeerTest, DeliversToItsMaildirWhenAsked) {
  TSmtpPeer peer(TSmtpPeer::TOptions::Maildir());
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  ASSERT_TRUE(client.ReadUntil("220 ")) << client.Received();
  client.Send("HELO orvanta.test\r\n");
  ASSERT_TRUE(client.ReadUntil("250 ")) << client.Received();
  client.Send("MAIL FROM:<a@example.com>\r\n");
  ASSERT_TRUE(client.ReadUntil("250 ")) << client.Received();
  client.Send("RCPT TO:<b@example.com>\r\n");
  ASSERT_TRUE(client.ReadUntil("250 ")) << client.Received();
  client.Send("DATA\r\n");
  ASSERT_TRUE(client.ReadUntil("354 ")) << client.Received();
  client.Send("Subject: peer check\r\n\r\nhello maildir\r\n.\r\n");
  ASSERT_TRUE(client.ReadUntil("250 ")) << client.Received();
  ASSERT_TRUE(peer.WaitForMails(1));
  const std::string mail = peer.DeliveredMails()[0];
  EXPECT_NE(mail.find("Subject: peer check"), std::string::npos) << mail;
  EXPECT_NE(mail.find("hello maildir"), std::string::npos) << mail;
}

TEST(TSmtpPeerTest, ListensOnPort25InsideANetworkNamespace) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.25", "02:00:5e:10:00:25")) << lab.Error();
  TSmtpPeer::TOptions options;
  options.port = 25;
  options.netns = lab.GetHostNamespace(0);
  TSmtpPeer peer(options);
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  EXPECT_EQ(peer.GetPort(), 25);
  // Reached from the lab at the host's address.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(25);
  ::inet_pton(AF_INET, "10.77.0.25", &address.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  char greeting[64] = {};
  EXPECT_GT(::recv(fd, greeting, sizeof(greeting) - 1, 0), 0);
  EXPECT_EQ(std::string(greeting).substr(0, 4), "220 ");
  ::close(fd);
  peer.Stop();
}

}  // namespace
}  // namespace ov
