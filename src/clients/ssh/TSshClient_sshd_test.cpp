// TSshClient against a real OpenSSH server: one command per call over a password logon, its
// output, the time-outs, the host-key store and the output cap.
#include "clients/ssh/Wire.h"
#include "clients/ssh/TSshClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/ssh/TSshKnownHosts.h"
#include "platform/FileSystem.h"
#include <mutex>
#include "testing/TNginxPeer.h"
#include "testing/TSilentListener.h"
#include "testing/TSshdPeer.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

constexpr const char* kUser = "ovtest";
constexpr const char* kPassword = "ssh-Secret1";
constexpr const char* kHost = "127.0.0.1";

// Keeps what the client logs.
class TLoggingClient : public TSshClient {
 public:
  explicit TLoggingClient(std::vector<std::string>& lines)
      : TSshClient("OVT SSH client V1.29"), m_lines(lines) {}
  void Log(const std::string& text) const override { m_lines.push_back(text); }

 private:
  std::vector<std::string>& m_lines;
};

class TSshClientSshdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_peer = new TSshdPeer(); }
  static void TearDownTestSuite() {
    delete s_peer;
    s_peer = nullptr;
  }
  void SetUp() override { ASSERT_NE(s_peer->GetPort(), 0); }

  std::unique_ptr<TLoggingClient> MakeClient() {
    auto client = std::make_unique<TLoggingClient>(m_lines);
    client->m_sKnownHostsPath = m_dir.File("ssh_known_hosts");
    return client;
  }
  bool Run(TSshClient& client, const std::string& command, uint16_t port = 0,
           const std::string& password = kPassword) {
    return client.Execute(kHost, port ? port : s_peer->GetPort(), kUser, password, command);
  }
  std::string Logged() const {
    std::string all;
    for (const auto& line : m_lines) all += line + "\n";
    return all;
  }

  static TSshdPeer* s_peer;
  TTempDir m_dir;
  std::vector<std::string> m_lines;
};

TSshdPeer* TSshClientSshdTest::s_peer = nullptr;

TEST_F(TSshClientSshdTest, PortsOutsideTheRangeFailBeforeAnythingIsSent) {
  static const struct {
    uint32_t port;
    bool outOfRange;
  } kCases[] = {{0, true}, {1, false}, {65535, false}, {65536, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.port);
    auto client = MakeClient();
    client->m_nConnectTimeout = 2;
    EXPECT_FALSE(client->Execute(kHost, c.port, kUser, kPassword, "true"));
    EXPECT_EQ(client->m_sError == "Target port number is out of range", c.outOfRange)
        << client->m_sError;
  }
}

TEST_F(TSshClientSshdTest, RunsACommandAndCollectsItsOutput) {
  static const struct {
    const char* name;
    const char* command;
    bool merge;
    const char* out;
    const char* err;
  } kCases[] = {
      {"ostype", "echo $OSTYPE", false, "linux-gnu\n", ""},
      {"stderr only", "echo oops >&2", false, "", "oops\n"},
      {"stderr merged", "echo oops >&2", true, "oops\n", ""},
      {"no output", "true", false, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto client = MakeClient();
    client->m_bMergeStderr = c.merge;
    ASSERT_TRUE(Run(*client, c.command)) << client->m_sError;
    EXPECT_EQ(client->m_sStdout, c.out);
    EXPECT_EQ(client->m_sStderr, c.err);
    EXPECT_TRUE(client->m_sError.empty());
  }
}

TEST_F(TSshClientSshdTest, ResponseTimeOutEndsLongCommands) {
  static const char* const kCommands[] = {
      "sleep 5", "for i in $(seq 50); do echo line $i; sleep 0.1; done"};
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    auto client = MakeClient();
    client->m_nResponseTimeout = 2;
    EXPECT_FALSE(Run(*client, command));
    EXPECT_EQ(client->m_sError, "Timeout while waiting for server to complete its response");
  }
}

TEST_F(TSshClientSshdTest, WrongPasswordFailsAndDisconnectsByApplication) {
  auto client = MakeClient();
  EXPECT_FALSE(Run(*client, "true", 0, "wrong-password"));
  EXPECT_EQ(client->m_sError, "Authentication failed");
  // sshd logs the reason of our DISCONNECT; wait for its line.
  std::string log;
  for (int i = 0; i < 50; ++i) {
    log = s_peer->GetLog();
    if (log.find("Received disconnect") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(log.find(":11:"), std::string::npos) << log;
}

TEST_F(TSshClientSshdTest, FirstKeyIsRecordedAndAReplacedOneRefused) {
  auto first = MakeClient();
  ASSERT_TRUE(Run(*first, "true")) << first->m_sError;
  const std::string pattern = TSshKnownHosts::HostPattern(kHost, s_peer->GetPort());
  const std::string stored =
      TSshKnownHosts(m_dir.File("ssh_known_hosts")).Find(kHost, s_peer->GetPort());
  EXPECT_EQ(stored, SSH::KeyBlobOfPublicKeyLine(s_peer->GetHostKeyFile("ed25519")));
  EXPECT_NE(Logged().find(TSshKnownHosts::Fingerprint(stored)), std::string::npos);
  platform::FileInfo info;
  ASSERT_FALSE(platform::FileSystem::Real().GetInfo(m_dir.File("ssh_known_hosts"), info));
  EXPECT_EQ(info.mode & 0777, 0600u);

  // Another server's key recorded for this host and port: the server looks replaced.
  TSshdPeer other(TSshdPeer::TOwnHostKeys{});
  const std::string foreign = SSH::KeyBlobOfPublicKeyLine(other.GetHostKeyFile("ed25519"));
  {
    std::ofstream file(m_dir.File("ssh_known_hosts"), std::ios::trunc);
    file << pattern << " " << TSshKnownHosts::KeyTypeOf(foreign) << " "
         << other.GetHostKeyFile("ed25519").substr(other.GetHostKeyFile("ed25519").find(' ') + 1)
         << "\n";
  }
  auto second = MakeClient();
  EXPECT_FALSE(Run(*second, "true"));
  EXPECT_EQ(second->m_sError,
            "Disconnect message sent:\nSSH_DISCONNECT_BY_APPLICATION\nhost key verification failed");
  EXPECT_NE(Logged().find(TSshKnownHosts::Fingerprint(foreign)), std::string::npos);
  EXPECT_NE(Logged().find(TSshKnownHosts::Fingerprint(stored)), std::string::npos);
}

TEST_F(TSshClientSshdTest, ClosedPortGivesLinuxsRefusedCode) {
  auto client = MakeClient();
  EXPECT_FALSE(Run(*client, "true", FindClosedLoopbackPort()));
  // The system's text, as the event log has it, not the bare error code.
  EXPECT_EQ(client->m_sError, "Connection attempt failed: Connection refused");
}

TEST_F(TSshClientSshdTest, UnansweredSynTimesOut) {
  TSilentListener silent;
  auto client = MakeClient();
  client->m_nConnectTimeout = 2;
  EXPECT_FALSE(Run(*client, "true", silent.Port()));
  EXPECT_EQ(client->m_sError, "Connection attempt timed out");
}

TEST_F(TSshClientSshdTest, ShutdownFromAnotherThreadEndsTheCallQuickly) {
  auto client = MakeClient();
  std::chrono::steady_clock::time_point signalled;
  std::thread stopper([&] {
    while (client->m_tExecRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    signalled = std::chrono::steady_clock::now();
    client->Shutdown();
  });
  EXPECT_FALSE(Run(*client, "sleep 10"));
  const auto took = std::chrono::steady_clock::now() - signalled;
  stopper.join();
  EXPECT_EQ(client->m_sError, "Shutdown event received while connected to remote");
  // The loop waits at most 100 ms per turn (a bound of the design, not a speed measurement).
  EXPECT_LT(took, std::chrono::milliseconds(150));
}

TEST_F(TSshClientSshdTest, OneMebibyteFlowsThroughTheWindowAndTheCapKeepsItsStart) {
  const std::string command = "head -c 1048576 /dev/zero | tr '\\0' x";
  // Without a cap the window is its 20,480-byte floor; with the default cap of 1 MiB it is
  // the cap.
  for (const int32_t cap : {-1, TSshClient::kDefaultMaxOutput}) {
    SCOPED_TRACE(cap);
    auto whole = MakeClient();
    whole->m_nMaxOutput = cap;
    ASSERT_TRUE(Run(*whole, command)) << whole->m_sError;
    EXPECT_EQ(whole->m_sStdout, std::string(1048576, 'x'));
  }

  auto capped = MakeClient();
  capped->m_nMaxOutput = 64 * 1024;
  ASSERT_TRUE(Run(*capped, command)) << capped->m_sError;
  EXPECT_EQ(capped->m_sStdout, std::string(64 * 1024, 'x'));
  const std::string log = Logged();
  EXPECT_NE(log.find(command), std::string::npos) << log;
  EXPECT_NE(log.find(kHost), std::string::npos);
  EXPECT_NE(log.find("65536"), std::string::npos);
}

TEST(TSshClientRekeyTest, KeysAreRenewedWhileOutputFlows) {
  TSshdPeer peer({"RekeyLimit 64K"});
  TTempDir dir;
  TSshClient client("OVT SSH client V1.29");
  client.m_sKnownHostsPath = dir.File("ssh_known_hosts");
  ASSERT_TRUE(client.Execute(kHost, peer.GetPort(), kUser, kPassword,
                             "head -c 1048576 /dev/zero | tr '\\0' y"))
      << client.m_sError;
  EXPECT_EQ(client.m_sStdout, std::string(1048576, 'y'));
}

}  // namespace
}  // namespace ov
