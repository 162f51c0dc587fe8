#include "testing/TSshdPeer.h"

#include <shadow.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/ChildProcess.h"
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

// The host replaces /etc/passwd and /etc/shadow by a rename whenever an account changes
// (useradd, passwd, a package's install): a running server's private account view outlives
// that. Its view was once a mount on each file, which the kernel takes away when the file is
// renamed over, and the server then answered "Invalid user".
TEST(TSshdPeerTest, ItsAccountsOutliveTheHostReplacingItsAccountFiles) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  std::string leader;
  std::ifstream(peer.GetWorkDir() + "/sshd.leader") >> leader;
  ASSERT_FALSE(leader.empty());
  const auto lookUp = [&](std::string& entry) {
    return platform::ChildProcess::Run(
        {"nsenter", "--target", leader, "--mount", "getent", "passwd", "ovtest"}, &entry);
  };
  std::string entry;
  ASSERT_FALSE(lookUp(entry));
  ASSERT_EQ(entry.rfind("ovtest:", 0), 0u) << entry;
  {
    // The same bytes, owner and mode, renamed into place under the account tools' own lock,
    // so that no change of theirs can be lost in between.
    ASSERT_EQ(::lckpwdf(), 0);
    for (const char* file : {"/etc/passwd", "/etc/shadow"}) {
      const std::string copy = std::string(file) + ".ovtest-copy";
      EXPECT_FALSE(platform::ChildProcess::Run({"cp", "-p", file, copy}));
      EXPECT_FALSE(platform::ChildProcess::Run({"mv", "-f", copy, file}));
    }
    ::ulckpwdf();
  }
  entry.clear();
  EXPECT_FALSE(lookUp(entry)) << "the private account view is gone";
  EXPECT_EQ(entry.rfind("ovtest:", 0), 0u) << entry;
}

}  // namespace
}  // namespace ov
