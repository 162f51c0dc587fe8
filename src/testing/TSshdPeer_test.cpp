#include "testing/TSshdPeer.h"

#include <gtest/gtest.h>

#include "testing/TTextClient.h"

namespace ov {
namespace {

TEST(TSshdPeerTest, GreetsWithItsIdentification) {
  TSshdPeer peer({"MaxStartups 5"});
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TTextClient client(peer.GetPort());
  EXPECT_TRUE(client.ReadUntil("\r\n")) << client.Received();
  EXPECT_EQ(client.Received().rfind("SSH-2.0-OpenSSH_", 0), 0u) << client.Received();
  EXPECT_NE(peer.GetHostKeyFile("ed25519").find("ssh-ed25519 "), std::string::npos);
}

TEST(TSshdPeerTest, ComesBackOnItsPortAfterAStop) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const uint16_t port = peer.GetPort();
  peer.Stop();
  ASSERT_TRUE(peer.Start()) << peer.GetStartError();
  EXPECT_EQ(peer.GetPort(), port);
  TTextClient client(port);
  EXPECT_TRUE(client.ReadUntil("SSH-2.0-")) << client.Received();
}

}  // namespace
}  // namespace ov
