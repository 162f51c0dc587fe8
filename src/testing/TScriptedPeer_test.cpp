#include "testing/TScriptedPeer.h"

#include <shadow.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/ChildProcess.h"
#include "testing/TSshdPeer.h"
#include "testing/TVsftpdPeer.h"

namespace ov {
namespace {

// The host replaces /etc/passwd and /etc/shadow by a rename whenever an account changes
// (useradd, passwd, a package's install): the private account view of a running peer outlives
// that. The view was once a mount on each file, which the kernel takes away when the file is
// renamed over; sshd then answered "Invalid user", vsftpd "Login incorrect", for good.
TEST(TScriptedPeerTest, PrivateAccountsOutliveTheHostReplacingItsAccountFiles) {
  const struct {
    const char* name;
    const char* pidFile;  // of the process in the private namespace
    std::function<std::unique_ptr<TScriptedPeer>()> start;
  } kCases[] = {
      {"sshd", "sshd.leader", [] { return std::make_unique<TSshdPeer>(); }},
      {"vsftpd", "vsftpd.pid", [] { return std::make_unique<TVsftpdPeer>(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TScriptedPeer> peer = c.start();
    std::string leader;
    std::ifstream(peer->GetWorkDir() + "/" + c.pidFile) >> leader;
    ASSERT_FALSE(leader.empty()) << peer->GetStartError();
    const auto lookUp = [&](std::string& entry) {
      entry.clear();
      return platform::ChildProcess::Run(
          {"nsenter", "--target", leader, "--mount", "getent", "passwd", "ovtest"}, &entry);
    };
    std::string entry;
    ASSERT_FALSE(lookUp(entry));
    ASSERT_EQ(entry.rfind("ovtest:", 0), 0u) << entry;
    {
      // The same bytes, owner and mode, renamed into place under the account tools' own
      // lock, so that no change of theirs can be lost in between.
      ASSERT_EQ(::lckpwdf(), 0);
      for (const char* file : {"/etc/passwd", "/etc/shadow"}) {
        const std::string copy = std::string(file) + ".ovtest-copy";
        EXPECT_FALSE(platform::ChildProcess::Run({"cp", "-p", file, copy}));
        EXPECT_FALSE(platform::ChildProcess::Run({"mv", "-f", copy, file}));
      }
      ::ulckpwdf();
    }
    EXPECT_FALSE(lookUp(entry)) << "the private account view is gone";
    EXPECT_EQ(entry.rfind("ovtest:", 0), 0u) << entry;
  }
}

}  // namespace
}  // namespace ov
