// The file agent on a Unix host: files listed over SSH2 by the private sshd's test user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agents/TFilePlugin.h"
#include "testing/TAgentTestBase.h"
#include "testing/TSshdPeer.h"

namespace ov {
namespace {

constexpr const char* kUser = "ovtest";
constexpr const char* kPassword = "ssh-Secret1";

class TFilePluginPeerTest : public TAgentTestBase {
 protected:
  TFilePluginPeerTest() { m_context.SetRootFolder(m_root.Path() + "/"); }

  std::unique_ptr<TFilePlugin> MakeWatch(const TSshdPeer& peer, const std::string& path,
                                         uint32_t checks, uint32_t hostType) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    if (hostType != 0) m_owner->SetHostTypeIfUnset(hostType);
    std::unique_ptr<TTavrixPlugin> made = Make("TFilePlugin", peer.GetPort(), kUser, kPassword);
    std::unique_ptr<TFilePlugin> agent(dynamic_cast<TFilePlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetPath(TString(path));
    agent->SetChecks(checks);
    return agent;
  }
};

TEST_F(TFilePluginPeerTest, ListsFilesOverSsh2) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  // Paths the test user's shell starts from (its home): blanks, a "'" and a leading "-" must
  // reach ls as one file name, not as words or an option.
  static const char* const kNames[] = {"plain.log", "-rf with blanks and a 'quote'.log"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string file = peer.GetWorkDir() + "/home/" + name;
    std::ofstream(file) << "first\n";
    ::chmod(file.c_str(), 0644);
    auto agent = MakeWatch(peer, name, TFilePlugin::kLarger, TFilePlugin::kUnixHost);
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    EXPECT_EQ(agent->GetLastSize(), 6u);
    EXPECT_FALSE(agent->GetDSN().IsEmpty());
    EXPECT_EQ(agent->GetResultText(), TString());
    std::ofstream(file, std::ios::app) << "second\n";
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(517));
    EXPECT_EQ(Errors(*agent),
              std::vector<std::string>{TString::Formatted(Text(61).CStr(), name).Str()});
    EXPECT_EQ(agent->GetLastSize(), 13u);
    EXPECT_TRUE(agent->Test(true));
    EXPECT_EQ(agent->GetErrorLogCount(), 1);
  }
  // Nothing was made of the odd name in the home folder.
  EXPECT_FALSE(std::filesystem::exists(peer.GetWorkDir() + "/home/-rf"));
}

TEST_F(TFilePluginPeerTest, AMissingFileIsNotListed) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const std::string path = peer.GetWorkDir() + "/home/missing.log";
  auto agent = MakeWatch(peer, path, TFilePlugin::kLarger, TFilePlugin::kUnixHost);
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(521));
  EXPECT_EQ(Errors(*agent),
            std::vector<std::string>{TString::Formatted(Text(59).CStr(), path.c_str()).Str()});
  // A wrong password: the command cannot run.
  agent->SetPassword("wrong-password");
  agent->ClearErrorLog();
  EXPECT_FALSE(agent->Test(true));
  const TString message = TString::Formatted(Text(58).CStr(), "Authentication failed");
  EXPECT_EQ(agent->GetResultText(), message);
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{message.Str()});
}

TEST_F(TFilePluginPeerTest, AnUnknownHostThatListsTheFileBecomesUnix) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  // Relative to the test user's home; no such file here.
  std::ofstream(peer.GetWorkDir() + "/home/remote.log") << "x\n";
  auto agent = MakeWatch(peer, "remote.log", TFilePlugin::kLarger, TFilePlugin::kUnknownHost);
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(m_owner->GetHostType(), TFilePlugin::kUnixHost);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

}  // namespace
}  // namespace ov
