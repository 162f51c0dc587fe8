// The mail round-trip agent against real mail servers: a private exim that delivers into the
// Maildir of a private dovecot, which serves it over POP3 (and an exim that only queues, for a
// box that stays empty).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/TMailQOSPlugin.h"
#include "foundation/TFile.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TDovecotPeer.h"
#include "testing/TSmtpPeer.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;

class TMailQOSPluginPeerTest : public TAgentTestBase {
 protected:
  TMailQOSPluginPeerTest() {
    m_context.SetRootFolder(m_root.Path() + "/");
    TSmtpPeer::TOptions options;
    options.maildirFolder = m_dovecot.GetMaildir();
    m_exim = std::make_unique<TSmtpPeer>(options);
  }

  std::unique_ptr<TMailQOSPlugin> MakeAgent(uint32_t mailTimeout, bool withAccount = true,
                                            const std::string& password = "") {
    std::unique_ptr<TTavrixPlugin> agent =
        Make("TMailQOSPlugin", m_dovecot.GetPop3Port(), withAccount ? m_dovecot.GetUser() : "",
             withAccount ? (password.empty() ? m_dovecot.GetPassword() : password) : "");
    std::unique_ptr<TMailQOSPlugin> mail(dynamic_cast<TMailQOSPlugin*>(agent.release()));
    mail->SetSmtpServer("127.0.0.1");
    mail->SetSmtpPort(m_exim->GetPort());
    mail->SetMailAddress("qos@peer.orvanta.test");
    mail->SetMailTimeout(mailTimeout);
    return mail;
  }

  // The messages in the box, delivered or seen.
  size_t CountMails() const {
    size_t count = 0;
    std::error_code error;
    for (const char* folder : {"/new", "/cur"}) {
      for (const auto& entry :
           std::filesystem::directory_iterator(m_dovecot.GetMaildir() + folder, error)) {
        if (entry.is_regular_file()) ++count;
      }
    }
    return count;
  }

  void EmptyBox() {
    std::error_code error;
    for (const char* folder : {"/new", "/cur"}) {
      for (const auto& entry :
           std::filesystem::directory_iterator(m_dovecot.GetMaildir() + folder, error)) {
        std::filesystem::remove(entry.path(), error);
      }
    }
  }

  // Puts a message into the box as if it had been delivered, owned by the mail user.
  void DropMail(const std::string& name, const std::string& text) {
    const std::string path = m_dovecot.GetMaildir() + "/new/" + name;
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }

  // Logs in once and quits, so that dovecot numbers the messages there now before the later
  // ones.
  void SeeMailbox() {
    const int fd = ConnectToLoopback(m_dovecot.GetPop3Port());
    ASSERT_GE(fd, 0);
    const std::string commands =
        "USER " + m_dovecot.GetUser() + "\r\nPASS " + m_dovecot.GetPassword() + "\r\nSTAT\r\nQUIT\r\n";
    ASSERT_EQ(::write(fd, commands.data(), commands.size()),
              static_cast<ssize_t>(commands.size()));
    std::string received;
    char buffer[1024];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof(buffer))) > 0;) {
      received.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    ASSERT_NE(received.find("+OK Logging out"), std::string::npos) << received;
  }

  static std::vector<float> Values(TTavrixPlugin& agent, uint8_t id) {
    std::vector<float> values;
    TPtrArray<TStatSample> samples;
    IStatisticsCollection* store = agent.GetStatisticsStore(id);
    if (store == nullptr || !store->CopySamples(samples, 1000)) return values;
    for (const TStatSample& sample : samples) values.push_back(sample.value);
    return values;
  }

  TDovecotPeer m_dovecot;
  std::unique_ptr<TSmtpPeer> m_exim;
};

TEST_F(TMailQOSPluginPeerTest, RoundTrips) {
  ASSERT_TRUE(m_dovecot.IsRunning()) << m_dovecot.GetStartError();
  ASSERT_TRUE(m_exim->IsRunning()) << m_exim->GetStartError();
  {
    SCOPED_TRACE("the test mail comes back within 5 s");
    auto agent = MakeAgent(5);
    const auto start = Clock::now();
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(5));
    const std::vector<float> delivery = Values(*agent, 12);
    ASSERT_EQ(delivery.size(), 1u);
    EXPECT_GE(delivery[0], 0.0f);
    EXPECT_LE(delivery[0], 6.0f);
    EXPECT_EQ(agent->GetResultText(),
              TString::Formatted(Text(401).CStr(), static_cast<int>(delivery[0])));
    ASSERT_EQ(Values(*agent, 18).size(), 1u);
    EXPECT_GT(Values(*agent, 18)[0], 0.0f);
    ASSERT_EQ(Values(*agent, 19).size(), 1u);
    EXPECT_GE(Values(*agent, 19)[0], 0.0f);
    EXPECT_EQ(CountMails(), 0u);
  }
  {
    SCOPED_TRACE("two other mails beside the test mail");
    EmptyBox();
    DropMail("1000000001.M1P1.peer", "Subject: first\nFrom: a@b\n\nhello\n");
    DropMail("1000000002.M1P1.peer", "Subject: second\nFrom: a@b\n\n.hello\n");
    auto agent = MakeAgent(2);
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    EXPECT_EQ(CountMails(), 0u);
  }
  {
    SCOPED_TRACE("an older test mail ahead of the newer one");
    EmptyBox();
    DropMail("1000000003.M1P1.peer",
             "Received: from x by y; Mon, 13 Dec 2010 17:34:16 +0100\n"
             "Subject: OVT QOS MAILAGENT:1292258056 1292258056\n\nORVANTA MAIL QOS AGENT TEST\n");
    SeeMailbox();
    auto agent = MakeAgent(2);
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    const std::vector<float> delivery = Values(*agent, 12);
    ASSERT_EQ(delivery.size(), 1u);
    EXPECT_GE(delivery[0], 0.0f);
    EXPECT_LE(delivery[0], 5.0f);
    EXPECT_EQ(CountMails(), 0u);
  }
}

TEST_F(TMailQOSPluginPeerTest, Failures) {
  ASSERT_TRUE(m_dovecot.IsRunning()) << m_dovecot.GetStartError();
  ASSERT_TRUE(m_exim->IsRunning()) << m_exim->GetStartError();
  {
    SCOPED_TRACE("the EICAR file passes the path unchanged");
    EmptyBox();
    TFile file(m_context.GetInitSettings().GetFileKey());
    file.Open(TString(m_root.File("eicar.com")), "w+b");
    const std::string marker = "test attachment";
    file.Write(marker.data(), static_cast<uint32_t>(marker.size()));
    file.Close();
    auto agent = MakeAgent(2);
    agent->SetEicarFlag(true);
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), "Anti-virus program has failed to remove EICAR virus test");
    EXPECT_EQ(CountMails(), 0u);
  }
  {
    SCOPED_TRACE("wrong password");
    EmptyBox();
    auto agent = MakeAgent(0, true, "not the password");
    EXPECT_FALSE(agent->Test(true));
    const std::string text = agent->GetResultText().Str();
    EXPECT_EQ(text.rfind("Cannot retrieve mail from POP3 server, invalid password or mailbox "
                         "locked. Server returned -ERR",
                         0),
              0u)
        << text;
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    for (const uint8_t id : {12, 18, 19}) {
      EXPECT_EQ(Values(*agent, id), std::vector<float>({-10000.0f})) << static_cast<int>(id);
    }
    // The mail went out before the logon failed, and stays: the agent could not fetch it. The
    // mail server delivers it when it gets to it (late on a loaded machine), so it is waited for
    // here; arriving after the next step emptied the box, it would be that step's mail.
    EXPECT_TRUE(WaitUntil([&] { return CountMails() == 1; }, std::chrono::seconds(60)));
  }
  {
    SCOPED_TRACE("no account: the greeting only");
    auto agent = MakeAgent(0, false);
    EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
    EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(401).CStr(), 0));
  }
  {
    SCOPED_TRACE("an empty box");
    EmptyBox();
    TSmtpPeer queueOnly;
    ASSERT_TRUE(queueOnly.IsRunning()) << queueOnly.GetStartError();
    auto agent = MakeAgent(0);
    agent->SetSmtpPort(queueOnly.GetPort());
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), "Mail box was empty, mail not received within time limit");
  }
  {
    SCOPED_TRACE("the manager stops during the wait");
    auto agent = MakeAgent(60);
    Clock::time_point stoppedAt;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stoppedAt = Clock::now();
      m_context.SetRunning(false);
    });
    EXPECT_FALSE(agent->Test(true));
    const Clock::time_point ended = Clock::now();
    stopper.join();
    m_context.SetRunning(true);
    // One 100 ms step, with room for a busy machine.
    EXPECT_LT(ended - stoppedAt, std::chrono::milliseconds(400));
    EXPECT_EQ(agent->GetResultText(), "");
    EXPECT_EQ(Values(*agent, 12), std::vector<float>({-10000.0f}));
  }
}

}  // namespace
}  // namespace ov
