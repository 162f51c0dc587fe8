// Remote commands against real servers: OpenSSH and inetutils' telnetd on free loopback
// ports, each with its test user, plus a scripted Telnet host that closes after the log-on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actions/TCommandExecutor.h"
#include "clients/TTelnetSession.h"
#include "clients/ssh/TSshKnownHosts.h"
#include "clients/ssh/Wire.h"
#include "platform/DetachedProcess.h"
#include "testing/TFakeActionContext.h"
#include "testing/TNginxPeer.h"
#include "testing/TScriptServer.h"
#include "testing/TSshdPeer.h"
#include "testing/TTelnetdPeer.h"
#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 6;

// The executor on a fake context whose root folder is the test's and whose Telnet sessions are
// real ones with the manager's default prompts.
class TCommandExecutorPeerTest : public ::testing::Test {
 protected:
  TCommandExecutorPeerTest() : m_root(true) {
    m_context.SetRootFolder(m_root.Path() + "/");
    m_context.SetTelnetSessionMaker([] {
      auto session = std::make_unique<TTelnetSession>();
      session->SetPrompts("login", "password", ">,$", "exit,quit");
      return session;
    });
  }

  void Run(const std::string& command, const std::string& host, uint32_t port,
           const std::string& user, const std::string& password, bool telnet) {
    TRemoteCommandJob job(kGroup);
    job.commandLine = TString(command);
    job.host = TString(host);
    job.port = port;
    job.user = TString(user);
    job.password = TString(password);
    job.telnet = telnet ? 1 : 0;
    TCommandExecutor(m_context, m_reaper).ExecuteRemoteCommandJob(job);
  }
  Lines Messages() const { return m_context.GetLogLines(); }
  bool Logged(const std::string& line) const {
    const Lines all = Messages();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

  TTempDir m_root;
  TFakeActionContext m_context;
  platform::ChildReaper m_reaper;
};

TEST_F(TCommandExecutorPeerTest, Ssh2RunsTheCommandAndLogsEachFailure) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const std::string marker = peer.GetWorkDir() + "/home/ssh-marker";
  Run("touch ssh-marker", "127.0.0.1", peer.GetPort(), peer.GetUser(), peer.GetPassword(), false);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(Logged("6: Executed command touch ssh-marker via SSH2 on machine 127.0.0.1"))
      << ::testing::PrintToString(Messages());

  static const struct {
    const char* name;
    bool closedPort;
    const char* password;
  } kCases[] = {
      {"wrong password", false, "wrong"},
      {"closed port", true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(marker);
    Run("touch ssh-marker", "127.0.0.1", c.closedPort ? FindClosedLoopbackPort() : peer.GetPort(),
        peer.GetUser(), c.password != nullptr ? c.password : peer.GetPassword(), false);
    EXPECT_EQ(Messages().back(),
              "6: Error executing command touch ssh-marker via SSH2 on machine 127.0.0.1");
    EXPECT_FALSE(std::filesystem::exists(marker));
  }

  // Another server's key recorded for this host and port: the server looks replaced.
  TSshdPeer other(TSshdPeer::TOwnHostKeys{});
  ASSERT_TRUE(other.IsRunning()) << other.GetStartError();
  const std::string line = other.GetHostKeyFile("ed25519");
  {
    std::ofstream file(m_root.File(TCommandExecutor::kKnownHostsFile), std::ios::trunc);
    file << TSshKnownHosts::HostPattern("127.0.0.1", peer.GetPort()) << " "
         << line.substr(0, line.find(' ')) << " " << line.substr(line.find(' ') + 1) << "\n";
  }
  Run("touch ssh-marker", "127.0.0.1", peer.GetPort(), peer.GetUser(), peer.GetPassword(), false);
  EXPECT_EQ(Messages().back(),
            "6: Error executing command touch ssh-marker via SSH2 on machine 127.0.0.1");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(TCommandExecutorPeerTest, TelnetRunsTheCommandOnTheJobsPort) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const std::string marker = peer.GetWorkDir() + "/home/telnet-marker";
  Run("touch telnet-marker", "127.0.0.1", peer.GetPort(), peer.GetUser(), peer.GetPassword(),
      true);
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }, 10s));
  // A command that ran leaves no line.
  EXPECT_EQ(Messages(), Lines{});

  Run("touch telnet-marker", "127.0.0.1", peer.GetPort(), peer.GetUser(), "wrong", true);
  EXPECT_EQ(Messages(),
            Lines{"6: Error executing command touch telnet-marker via Telnet on machine "
                  "127.0.0.1, login failed"});
}

TEST_F(TCommandExecutorPeerTest, TelnetCommandsWithoutAnAnswerAreNeverSilent) {
  using S = TScriptServer;
  // The host takes the command, then closes without a word.
  S server({S::Send("login: "), S::Expect("ops\r\n"), S::Send("Password: "), S::Expect("pw\r\n"),
            S::Send("$ "), S::Expect("reboot\r\n"), S::Close()});
  Run("reboot", "127.0.0.1", server.Port(), "ops", "pw", true);
  EXPECT_TRUE(server.Finish());
  Run("reboot", "127.0.0.1", FindClosedLoopbackPort(), "ops", "pw", true);
  EXPECT_EQ(Messages(),
            (Lines{"6: Error executing command reboot via Telnet on machine 127.0.0.1, receive "
                   "error",
                   "6: Error executing command reboot via Telnet on machine 127.0.0.1, cannot "
                   "connect to host"}));
}

}  // namespace
}  // namespace ov
