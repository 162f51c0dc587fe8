// The enumeration window's lists against real servers the test starts: an sshd and a telnetd
// on loopback, reached through the window's steps with a host at 127.0.0.1 (a sleep the test
// started among the processes they list), and an snmpd whose interfaces it lists.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clients/TTelnetSession.h"
#include "core/TTavrixObject.h"
#include "platform/ChildProcess.h"
#include "testing/TEnumerationTestModule.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "testing/TSnmpdPeer.h"
#include "testing/TSshdPeer.h"
#include "testing/TTelnetdPeer.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr const char* kUser = "ovtest";
constexpr const char* kSshPassword = "ssh-Secret1";
// The Telnet shell's prompt: no process's command line ends in it, so a listing is read whole.
constexpr const char* kPrompt = "ovt-ready%";

// The file system that holds "/", as df names it (its first column).
std::string RootFileSystem() {
  platform::ChildProcess df;
  if (df.Start({"/usr/bin/df", "-k", "/"})) return "";
  df.Wait();
  const std::string output = df.Output();
  const size_t line = output.find('\n');
  if (line == std::string::npos) return "";
  const std::string second = output.substr(line + 1);
  return second.substr(0, second.find_first_of(" \t\n"));
}

bool Contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(TObjectPagesEnumeratePeerTest, UnixProcessesAndDisksOverSshAndTelnet) {
  platform::ChildProcess sleeper;
  ASSERT_FALSE(sleeper.Start({"/usr/bin/sleep", "300"}));
  TSshdPeer sshd;
  ASSERT_TRUE(sshd.IsRunning()) << sshd.GetStartError();
  TTelnetdPeer telnetd;
  ASSERT_TRUE(telnetd.IsRunning()) << telnetd.GetStartError();
  std::ofstream(telnetd.GetWorkDir() + "/home/.profile") << "PS1='" << kPrompt << " '\n";

  TObjectTestModel model;
  model.Object("alpha")->SetDestination("127.0.0.1");
  TEnumerationTestModule module(model.Core().GetPageContext());
  module.Context().SetTelnetSessionMaker([] {
    auto session = std::make_unique<TTelnetSession>();
    session->SetPrompts("login", "password", kPrompt, "exit,quit");
    return session;
  });
  TPageCapture capture;
  capture.SetObjectModule(&module);
  capture.AddOperator("admin", "pw", 0x800 | 0x1000 | 0x20);
  const std::string session = capture.LogIn("admin", "pw");
  const std::string alpha = std::to_string(model.Object("alpha")->GetId());
  const std::string root = RootFileSystem();
  ASSERT_FALSE(root.empty());

  const struct {
    const char* name;
    std::string logon;
  } kWays[] = {
      {"ssh", "&txtUser=" + std::string(kUser) + "&txtPass=" + kSshPassword +
                  "&txtPort=" + std::to_string(sshd.GetPort())},
      {"telnet", "&txtUser=" + std::string(kUser) + "&txtPass=" + telnetd.GetPassword() +
                     "&txtPort=" + std::to_string(telnetd.GetPort()) + "&chkTelnet=1"},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const TPage processes = capture.Post(
        "object.enumerate2.xsi",
        "objectid=" + alpha + "&selector=Process_NIX&field=txtProcessUnix" + way.logon, session);
    ASSERT_EQ(processes.templateName, "enum2.xsi");
    EXPECT_FALSE(processes.Has("ERROR")) << module.Context().GetLogLines().size();
    const Names texts = processes.LoopValues("l1", "option_name");
    const Names values = processes.LoopValues("l1", "option_value");
    ASSERT_EQ(texts.size(), values.size());
    bool sleep = false;
    for (size_t i = 0; i < texts.size(); ++i) {
      sleep = sleep || (texts[i] == "/usr/bin/sleep" && values[i] == "sleep");
    }
    EXPECT_TRUE(sleep) << texts.size() << " processes";
    EXPECT_EQ(processes.Variable("LASTSTEP"), "1");

    const TPage disks = capture.Post(
        "object.enumerate2.xsi",
        "objectid=" + alpha + "&selector=LogicalDisk_UNIX&field=txtDiskNameUnix" + way.logon,
        session);
    EXPECT_TRUE(Contains(disks.LoopValues("l1", "option_name"), root)) << root;
  }

  // A wrong password: the failure page for a Unix host.
  const TPage refused = capture.Post(
      "object.enumerate2.xsi",
      "objectid=" + alpha + "&selector=Process_NIX&field=txtProcessUnix&txtUser=" + kUser +
          "&txtPass=wrong&txtPort=" + std::to_string(sshd.GetPort()),
      session);
  EXPECT_EQ(refused.Variable("ERROR"), "1");
  EXPECT_EQ(refused.Variable("IS_UNIX"), "1");
  sleeper.Signal(SIGKILL);
  sleeper.Wait();
}

// The host's SNMP agent, opened with the host (its port in the address) and the community.
TEST(TObjectPagesEnumeratePeerTest, SnmpInterfacesAndAWrongCommunity) {
  TSnmpdPeer snmpd;
  ASSERT_TRUE(snmpd.IsRunning()) << snmpd.GetStartError();
  TObjectTestModel model;
  model.Object("alpha")->SetDestination(TString(snmpd.GetAddress()));
  TEnumerationTestModule module(model.Core().GetPageContext());
  TPageCapture capture;
  capture.SetObjectModule(&module);
  capture.AddOperator("admin", "pw", 0x800 | 0x1000 | 0x20);
  const std::string session = capture.LogIn("admin", "pw");
  const std::string form = "objectid=" + std::to_string(model.Object("alpha")->GetId()) +
                           "&selector=OID_INTERFACE&field=txtOID&txtCommunity=";
  const TPage listed = capture.Post("object.enumerate2.xsi", form + "orvread", session);
  EXPECT_FALSE(listed.Has("ERROR"));
  EXPECT_TRUE(Contains(listed.LoopValues("l1", "option_name"), "lo"));
  EXPECT_TRUE(Contains(listed.LoopValues("l1", "option_value"), "lo"));

  const TPage refused = capture.Post("object.enumerate2.xsi", form + "wrongone", session);
  EXPECT_EQ(refused.Variable("ERROR"), "1");
  EXPECT_EQ(refused.Variable("IS_SNMP_ENUM"), "1");
  EXPECT_TRUE(refused.LoopValues("l1", "option_name").empty());
}

}  // namespace
}  // namespace ov
