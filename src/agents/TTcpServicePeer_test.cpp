// The TCP service agents against the real servers (vsftpd, dovecot, exim, inetutils telnetd)
// each test starts privately on loopback, and against socat listeners for RDP and ICA.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "agents/TIMAP4Plugin.h"
#include "clients/TFtpClient.h"
#include "clients/TSocket.h"
#include "core/TAgentRegistry.h"
#include "core/TTavrixCore.h"
#include "foundation/TClassRegistry.h"
#include "platform/ChildProcess.h"
#include "testing/TAgentTestBase.h"
#include "testing/TCallRecorder.h"
#include "testing/TDovecotPeer.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TSmtpPeer.h"
#include "testing/TTelnetdPeer.h"
#include "testing/TTempDir.h"
#include "testing/TVsftpdPeer.h"

namespace ov {
namespace {

class TTcpServicePeerTest : public TAgentTestBase {
 protected:
  // Runs the test; on a mismatch the result text says why.
  void ExpectTest(TTavrixPlugin& agent, bool passed, const TString& text) {
    EXPECT_EQ(agent.Test(true), passed) << agent.GetResultText().CStr();
    EXPECT_EQ(agent.GetResultText(), text);
  }
};

TEST_F(TTcpServicePeerTest, FtpAgainstVsftpd) {
  TVsftpdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  const uint16_t port = peer.GetPort();
  static const struct {
    const char* user;  // "@" the peer's user, "@@" its password
    const char* password;
    bool passed;
    const char* text;
  } kCases[] = {
      {"", "", true, "FTP service is available"},
      {"anonymous", "probe@example.org", true,
       "FTP service is available, connection attempt successful"},
      {"@", "@@", true, "FTP service is available, connection attempt successful"},
      {"@", "wrong-password", false, "Incorrect username or password"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.password);
    const std::string user = std::string(c.user) == "@" ? peer.GetUser() : c.user;
    const std::string password = std::string(c.password) == "@@" ? peer.GetPassword() : c.password;
    std::unique_ptr<TTavrixPlugin> agent = Make("TFTPPlugin", port, user, password);
    ExpectTest(*agent, c.passed, c.text);
  }
  // The directory the log-on ends in.
  TFtpClient client;
  EXPECT_EQ(client.Login("127.0.0.1", port, TString(peer.GetUser()), TString(peer.GetPassword()),
                         std::chrono::seconds(5)),
            TFtpClient::TResult::kOk)
      << client.GetErrorText().CStr();
  EXPECT_EQ(client.GetCurrentDirectory(), "/");
  peer.Stop();
  std::unique_ptr<TTavrixPlugin> agent = Make("TFTPPlugin", port);
  ExpectTest(*agent, false, Text(0));
  agent = Make("TFTPPlugin", port, peer.GetUser(), peer.GetPassword());
  ExpectTest(*agent, false, Text(0));
}

TEST_F(TTcpServicePeerTest, Pop3AndImap4AgainstDovecot) {
  TDovecotPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  // The password holds '"' and '\': IMAP4 sends it as one escaped quoted string.
  ASSERT_NE(peer.GetPassword().find('"'), std::string::npos);
  ASSERT_NE(peer.GetPassword().find('\\'), std::string::npos);
  // dovecot delays every log-on from an address after a refused one: the refused ones come
  // last.
  static const struct {
    const char* className;
    bool withUser;
    const char* password;  // "@@": the peer's password
    const char* mailbox;
    bool passed;
    uint32_t text;  // 45: with the mailbox; 0: the IMAP4 greeting's pass text
  } kCases[] = {
      {"TPOP3Plugin", false, "", "", true, 495},
      {"TPOP3Plugin", true, "@@", "", true, 496},
      // No log-on was sent: the text does not claim one.
      {"TIMAP4Plugin", false, "", "INBOX", true, 0},
      {"TIMAP4Plugin", true, "@@", "INBOX", true, 506},
      {"TIMAP4Plugin", true, "@@", "No such box", false, 45},
      {"TPOP3Plugin", true, "wrong", "", false, 14},
      {"TIMAP4Plugin", true, "wrong", "INBOX", false, 44},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.className << " " << c.password);
    const bool imap = std::string(c.className) == "TIMAP4Plugin";
    const std::string password = std::string(c.password) == "@@" ? peer.GetPassword() : c.password;
    std::unique_ptr<TTavrixPlugin> agent =
        Make(c.className, imap ? peer.GetImapPort() : peer.GetPop3Port(),
             c.withUser ? peer.GetUser() : "", password);
    if (imap) agent->SetDSN(c.mailbox);
    ExpectTest(*agent, c.passed,
               c.text == 45  ? TString::Formatted(Text(45), c.mailbox)
               : c.text == 0 ? TString(TIMAP4Plugin::kGreetingPassed)
                             : Text(c.text));
  }
  std::unique_ptr<TTavrixPlugin> agent;
  const uint16_t pop3 = peer.GetPop3Port();
  const uint16_t imap = peer.GetImapPort();
  peer.Stop();
  for (const auto& [className, port] :
       {std::pair{"TPOP3Plugin", pop3}, std::pair{"TIMAP4Plugin", imap}}) {
    SCOPED_TRACE(className);
    agent = Make(className, port, peer.GetUser(), peer.GetPassword());
    ExpectTest(*agent, false, Text(0));
  }
}

TEST_F(TTcpServicePeerTest, SmtpAgainstExim) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  std::unique_ptr<TTavrixPlugin> agent = Make("TSMTPPlugin", peer.GetPort());
  ExpectTest(*agent, true, Text(497));
  const uint16_t port = peer.GetPort();
  peer.Stop();
  agent = Make("TSMTPPlugin", port);
  ExpectTest(*agent, false, Text(0));
}

TEST_F(TTcpServicePeerTest, TelnetAgainstTelnetd) {
  TTelnetdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  std::unique_ptr<TTavrixPlugin> agent = Make("TTelnetPlugin", peer.GetPort());
  ExpectTest(*agent, true, Text(504));
  const uint16_t port = peer.GetPort();
  peer.Stop();
  agent = Make("TTelnetPlugin", port);
  ExpectTest(*agent, false, Text(0));
}

// RDP and ICA have no Debian server: socat listens on the port and answers the first bytes
// of each protocol (an X.224 connection confirm; the ICA banner).
TEST_F(TTcpServicePeerTest, RdpAndIcaAgainstSocatListeners) {
  static const struct {
    const char* className;
    const char* answer;
    uint32_t text;
  } kCases[] = {
      {"TRDPPlugin", "\\003\\000\\000\\013\\006\\320\\000\\000\\022\\064\\000", 494},
      {"TICAPlugin", "\\177\\177ICA\\000", 499},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    const uint16_t port = FindClosedLoopbackPort();
    platform::ChildProcess socat;
    ASSERT_FALSE(socat.Start(
        {"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
         std::string("SYSTEM:printf '") + c.answer + "'"}));
    // Wait until socat listens.
    bool listening = false;
    for (int i = 0; i < 200 && !listening; ++i) {
      TSocket probe;
      probe.Create(0, TSocket::kTcp);
      listening = probe.Connect("127.0.0.1", port);
      if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(listening);
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, port);
    ExpectTest(*agent, true, Text(c.text));
    socat.Signal(SIGTERM);
    socat.Wait(std::chrono::seconds(5));
    agent = Make(c.className, port);
    ExpectTest(*agent, false, Text(0));
  }
}

}  // namespace
}  // namespace ov
