#include "testing/TSmtpPeer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ov
