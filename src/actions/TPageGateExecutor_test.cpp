#include "actions/TPageGateExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/TFakeActionContext.h"
#include "testing/TFakeClock.h"
#include "testing/TNetworkLab.h"
#include "testing/TSmtpPeer.h"
#include "testing/TTempDir.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 6;
// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kNow = 1700000000;

// The executor reads its settings and clock from a fake context, which keeps the lines it logs.
class TPageGateTestBase : public ::testing::Test {
 protected:
  // The system messages as "<group>: <text>", in the order logged.
  Lines Messages() const { return m_context.GetLogLines(); }

  TTempDir m_root;
  TFakeActionContext m_context;
};

class TPageGateExecutorTest : public TPageGateTestBase {
 protected:
  TPageGateExecutorTest() : m_clock(kNow) {}

  void MakePollCore() {
    m_context.SetClock(m_clock);
    m_context.GetProgramSettings().SetPageGateMethod(TPageGateExecutor::kMethodPollFolder);
    std::filesystem::create_directory(m_root.File("poll"));
    m_context.GetProgramSettings().SetPageGatePollDirectory(TString(m_root.File("poll")));
  }

  static std::unique_ptr<TPageGateJob> Job(const std::vector<std::string>& recipients,
                                           const std::string& text = "Host down") {
    auto job = std::make_unique<TPageGateJob>(kGroup);
    job->text = TString(text);
    job->pageGateHost = "127.0.0.1";
    for (const std::string& recipient : recipients) job->recipients.Add(TString(recipient));
    return job;
  }
  void Run(const TPageGateJob& job) { TPageGateExecutor(m_context).Execute(job); }

  // The poll folder's files, name and bytes, by name.
  std::vector<std::pair<std::string, std::string>> PollFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_root.File("poll"))) {
      std::ifstream in(entry.path(), std::ios::binary);
      files.emplace_back(entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TTimeZoneGuard m_zone{"UTC"};
  TFakeClock m_clock;
};

TEST_F(TPageGateExecutorTest, PollFilesHoldRecipientSenderAndText) {
  MakePollCore();
  Run(*Job({"pager1"}, "Host down\non web1"));
  EXPECT_EQ(PollFiles(), (std::vector<std::pair<std::string, std::string>>{
                             {"221320.asc", "pager1\r\nOrvanta\r\nHost down\r\non web1"}}));
  EXPECT_EQ(Messages(), Lines{"6: Message sent via GetAscii interface to PageGate"});
}

TEST_F(TPageGateExecutorTest, RecipientsOfOneSecondGetFilesASecondApart) {
  MakePollCore();
  // A file the paging server has not collected yet.
  std::ofstream(m_root.File("poll/221320.asc"), std::ios::binary) << "old";
  Run(*Job({"a", "b"}, "up"));
  EXPECT_EQ(PollFiles(), (std::vector<std::pair<std::string, std::string>>{
                             {"221320.asc", "old"},
                             {"221321.asc", "a\r\nOrvanta\r\nup"},
                             {"221322.asc", "b\r\nOrvanta\r\nup"}}));
  EXPECT_EQ(Messages(), (Lines{"6: Message sent via GetAscii interface to PageGate",
                               "6: Message sent via GetAscii interface to PageGate"}));
}

TEST_F(TPageGateExecutorTest, AFolderWithoutSlashGetsOne) {
  MakePollCore();
  m_context.GetProgramSettings().SetPageGatePollDirectory(TString(m_root.File("poll") + "/"));
  Run(*Job({"a"}));
  m_context.GetProgramSettings().SetPageGatePollDirectory(TString(m_root.File("poll")));
  Run(*Job({"b"}));
  ASSERT_EQ(PollFiles().size(), 2u);
  EXPECT_EQ(PollFiles()[1].first, "221321.asc");
}

TEST_F(TPageGateExecutorTest, AnEmptyFolderWritesNothing) {
  MakePollCore();
  m_context.GetProgramSettings().SetPageGatePollDirectory("");
  Run(*Job({"a"}));
  EXPECT_EQ(Messages(), Lines{"6: Failed to create file in PageGate poll directory, No such "
                              "file or directory"});
  EXPECT_FALSE(std::filesystem::exists("/221320.asc"));
}

TEST_F(TPageGateExecutorTest, AMissingFolderEndsTheJob) {
  MakePollCore();
  m_context.GetProgramSettings().SetPageGatePollDirectory(TString(m_root.File("gone")));
  Run(*Job({"a", "b"}));
  EXPECT_EQ(Messages(), Lines{"6: Failed to create file in PageGate poll directory, No such "
                              "file or directory"});
}

TEST_F(TPageGateExecutorTest, ARecipientWithALineBreakGetsNoFile) {
  MakePollCore();
  Run(*Job({"a\nevil", "b"}, "up"));
  EXPECT_EQ(PollFiles(), (std::vector<std::pair<std::string, std::string>>{
                             {"221320.asc", "b\r\nOrvanta\r\nup"}}));
  EXPECT_EQ(Messages(), (Lines{"6: Invalid PageGate recipient id, no poll file written",
                               "6: Message sent via GetAscii interface to PageGate"}));
}

TEST_F(TPageGateExecutorTest, OtherMethodsDoNothing) {
  MakePollCore();
  m_context.GetProgramSettings().SetPageGateMethod(3);
  Run(*Job({"a"}));
  EXPECT_TRUE(PollFiles().empty());
  EXPECT_EQ(Messages(), Lines{});
}

// Method 2 against a private exim on port 25 of a private network.
class TPageGateMailTest : public TPageGateTestBase {
 protected:
  void StartPeer(const std::vector<std::string>& refused) {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    TSmtpPeer::TOptions options = TSmtpPeer::TOptions::Maildir();
    options.port = 25;
    options.refusedRecipients = refused;
    m_peer = std::make_unique<TSmtpPeer>(options);
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    m_context.GetProgramSettings().SetPageGateMethod(TPageGateExecutor::kMethodMail);
  }

  TNetworkLab m_lab;
  std::unique_ptr<TSmtpPeer> m_peer;
};

TEST_F(TPageGateMailTest, OneAcceptedRecipientIsEnoughForTheMail) {
  static const struct {
    const char* name;
    const char* refused;
    Lines messages;
    const char* delivered;
  } kCases[] = {
      {"first refused",
       "a@pager.test",
       {"6: Failed to send mail to PageGate email service. Recipient a@pager.test not accepted",
        "6: Email sent to PageGate email service"},
       "b@pager.test"},
      {"last refused",
       "b@pager.test",
       {"6: Failed to send mail to PageGate email service. Recipient b@pager.test not accepted",
        "6: Email sent to PageGate email service"},
       "a@pager.test"},
  };
  size_t before = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StartPeer({c.refused});
    auto job = std::make_unique<TPageGateJob>(kGroup);
    job->text = "Host down";
    job->pageGateHost = "127.0.0.1";
    job->recipients.Add(TString("a@pager.test"));
    job->recipients.Add(TString("b@pager.test"));
    TPageGateExecutor(m_context).Execute(*job);
    const Lines all = Messages();
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.messages);
    before = all.size();
    ASSERT_TRUE(m_peer->WaitForMails(1));
    const std::string mail = m_peer->DeliveredMails()[0];
    EXPECT_NE(mail.find(std::string("for ") + c.delivered + ";"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Subject: Orvanta"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Host down"), std::string::npos) << mail;
    m_peer.reset();
  }
}

TEST_F(TPageGateMailTest, NoServerIsLogged) {
  StartPeer({});
  auto job = std::make_unique<TPageGateJob>(kGroup);
  job->text = "Host down";
  job->pageGateHost = "127.0.0.2";
  job->recipients.Add(TString("a@pager.test"));
  TPageGateExecutor(m_context).Execute(*job);
  EXPECT_EQ(Messages(), Lines{"6: Failed to connect to PageGate email service"});
}

}  // namespace
}  // namespace ov
