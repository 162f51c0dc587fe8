// Remote commands against real servers: OpenSSH and inetutils' telnetd on free loopback
// ports, each with its test user, plus a scripted Telnet host that closes after the log-on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actions/TCommandExecutor.h"
#include "clients/TTelnetSession.h"
#include "clients/ssh/TSshKnownHosts.h"
#include "clients/ssh/Wire.h"
#include "core/TTavrixCore.h"
#include "platform/DetachedProcess.h"
#include "testing/TCallRecorder.h"
#include "testing/TNginxPeer.h"
#include "testing/TRecordingCoreFactory.h"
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

// The recording parts, but the real Telnet session.
class TTelnetFactory : public TRecordingCoreFactory {
 public:
  using TRecordingCoreFactory::TRecordingCoreFactory;
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override {
    return std::make_unique<TTelnetSession>();
  }
};

class TCommandExecutorPeerTest : public ::testing::Test {
 protected:
  TCommandExecutorPeerTest() : m_root(true), m_factory(m_recorder) {
    m_core = std::make_unique<TTavrixCore>(m_factory);
    m_core->SetLogObserver([this](const TString& text, uint32_t group) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_messages.push_back(std::to_string(group) + ": " + text.Str());
    });
  }
  ~TCommandExecutorPeerTest() override { m_core->Shutdown(); }

  void Run(const std::string& command, const std::string& host, uint32_t port,
           const std::string& user, const std::string& password, bool telnet) {
    TRemoteCommandJob job(kGroup);
    job.commandLine = TString(command);
    job.host = TString(host);
    job.port = port;
    job.user = TString(user);
    job.password = TString(password);
    job.telnet = telnet ? 1 : 0;
    TCommandExecutor(m_core->GetActionContext(), m_reaper).ExecuteRemoteCommandJob(job);
  }
  Lines Messages() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_messages;
  }
  bool Logged(const std::string& line) const {
    const Lines all = Messages();
    return std::find(all.begin(), all.end(), line) != all.end();
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TTelnetFactory m_factory;
  platform::ChildReaper m_reaper;
  mutable std::mutex m_mutex;
  Lines m_messages;
  std::unique_ptr<TTavrixCore> m_core;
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
