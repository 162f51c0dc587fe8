// The agents' Telnet path as the server wires it: the manager's session from the program's
// factory logs on to a real telnetd with the default prompts and runs one command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/TAppCoreFactory.h"
#include "core/IAgentOwner.h"
#include "core/ITelnetSession.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TRefPtr.h"
#include "testing/TTelnetdPeer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

class TLoopbackOwner : public IAgentOwner {
 public:
  TString GetDestinationAddress() const override { return "127.0.0.1"; }
};

TEST(TAppTelnetLoginTest, AnAgentRunsACommandOnTheTelnetdPeer) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const std::string folder = peer.GetWorkDir() + "/home/logs";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/one.log") << "1";
  std::ofstream(folder + "/two.log") << "2";

  TTempDir root(true);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  TRefPtr<TLoopbackOwner> owner = MakeRef<TLoopbackOwner>();
  TTavrixPlugin agent;
  agent.SetContext(&core);
  agent.SetOwner(owner.Get());
  agent.SetPort(peer.GetPort());
  agent.SetUserName(TString(peer.GetUser()));
  agent.SetPassword(TString(peer.GetPassword()));
  TString output;
  EXPECT_EQ(agent.TelnetLogin("ls -1 logs", output), ITelnetSession::kOk);
  EXPECT_EQ(output.Str().rfind("one.log\r\ntwo.log\r\n", 0), 0u) << output.Str();
  core.Shutdown();
}

}  // namespace
}  // namespace ov
