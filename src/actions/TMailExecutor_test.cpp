#include "actions/TMailExecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TFakeActionContext.h"
#include "testing/TNetworkLab.h"
#include "testing/TSmtpPeer.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 5;
constexpr const char* kReturn = "ovt@orvanta.test";

// The executor against a private exim on port 25 of a private network: "127.0.0.1" reaches it,
// "127.0.0.2" reaches nothing. The executor reads its servers from a fake context, which keeps
// the lines it logs.
class TMailExecutorTest : public ::testing::Test {
 protected:
  void StartPeer(TSmtpPeer::TOptions options = TSmtpPeer::TOptions::Maildir()) {
    ASSERT_TRUE(m_lab.Ok()) << m_lab.Error();
    options.maildir = true;
    options.port = kSmtpPort;
    m_peer = std::make_unique<TSmtpPeer>(options);
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    m_context.GetProgramSettings().SetPrimarySmtpServer("127.0.0.1");
    m_context.GetProgramSettings().SetSecondarySmtpServer("");
    m_context.GetProgramSettings().SetMailReturnAddress(kReturn);
  }

  static std::unique_ptr<TMailJob> Job(const std::vector<std::string>& addresses,
                                       const std::string& subject = "Alarm",
                                       const std::string& body = "Host down") {
    auto job = std::make_unique<TMailJob>(kGroup);
    job->subject = TString(subject);
    job->body = TString(body);
    for (const std::string& address : addresses) job->addresses.Add(TString(address));
    return job;
  }

  void Run(const TMailJob& job) { TMailExecutor(m_context).Execute(job); }
  // The system messages as "<group>: <text>", in the order logged.
  Lines Messages() const { return m_context.GetLogLines(); }

  static constexpr uint16_t kSmtpPort = 25;
  TFakeActionContext m_context;
  TNetworkLab m_lab;
  std::unique_ptr<TSmtpPeer> m_peer;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(TMailExecutorTest, EachAddressGetsItsOwnMailAndARefusedOneIsLogged) {
  TSmtpPeer::TOptions options;
  options.refusedRecipients = {"two@orvanta.test"};
  StartPeer(options);
  Run(*Job({"one@orvanta.test", "two@orvanta.test", "three@orvanta.test"}));
  EXPECT_EQ(Messages(),
            (Lines{"5: E-mail (Alarm) sent to operator one@orvanta.test",
                   "5: Cant send e-mail to operator, destination e-mail address not accepted "
                   "two@orvanta.test",
                   "5: E-mail (Alarm) sent to operator three@orvanta.test"}));
  ASSERT_TRUE(m_peer->WaitForMails(2));
  const std::vector<std::string> mails = m_peer->DeliveredMails();
  ASSERT_EQ(mails.size(), 2u);
  std::string all = mails[0] + mails[1];
  EXPECT_TRUE(Has(all, "To: one@orvanta.test\n")) << all;
  EXPECT_TRUE(Has(all, "To: three@orvanta.test\n")) << all;
  EXPECT_FALSE(Has(all, "two@")) << all;
  for (const std::string& mail : mails) EXPECT_TRUE(Has(mail, "Host down")) << mail;
}

TEST_F(TMailExecutorTest, ServerSettingsDecideTheRoute) {
  static const struct {
    const char* name;
    const char* primary;
    const char* secondary;
    Lines messages;
    size_t mails;
  } kCases[] = {
      {"primary up", "127.0.0.1", "127.0.0.2",
       {"5: E-mail (Alarm) sent to operator a@orvanta.test",
        "5: E-mail (Alarm) sent to operator b@orvanta.test"},
       2},
      {"primary down, secondary up", "127.0.0.2", "127.0.0.1",
       {"5: E-mail (Alarm) sent to operator a@orvanta.test",
        "5: E-mail (Alarm) sent to operator b@orvanta.test"},
       2},
      {"primary empty, secondary up", "", "127.0.0.1",
       {"5: E-mail (Alarm) sent to operator a@orvanta.test",
        "5: E-mail (Alarm) sent to operator b@orvanta.test"},
       2},
      {"both down", "127.0.0.2", "127.0.0.3",
       {"5: Cant send e-mail to operator a@orvanta.test, Cannot connect to default e-mail "
        "server 127.0.0.2 or secondary e-mail server 127.0.0.3",
        "5: Cant send e-mail to operator b@orvanta.test, Cannot connect to default e-mail "
        "server 127.0.0.2 or secondary e-mail server 127.0.0.3"},
       0},
      {"both empty", "", "",
       {"4294967295: Mail cannot be sent, no SMTP server for outgoing mail specifed."},
       0},
  };
  StartPeer();
  size_t mailsBefore = 0;
  size_t messagesBefore = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_context.GetProgramSettings().SetPrimarySmtpServer(c.primary);
    m_context.GetProgramSettings().SetSecondarySmtpServer(c.secondary);
    Run(*Job({"a@orvanta.test", "", "b@orvanta.test"}));
    const Lines all = Messages();
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end()),
              c.messages);
    messagesBefore = all.size();
    mailsBefore += c.mails;
    ASSERT_TRUE(m_peer->WaitForMails(mailsBefore));
    EXPECT_EQ(m_peer->DeliveredMails().size(), mailsBefore);
  }
}

TEST_F(TMailExecutorTest, AJobWithoutAddressesLogsNothingEvenWithoutServers) {
  StartPeer();
  m_context.GetProgramSettings().SetPrimarySmtpServer("");
  Run(*Job({}));
  EXPECT_EQ(Messages(), Lines{});
}

TEST_F(TMailExecutorTest, RefusedSendersAreNamedInTheirMessage) {
  TSmtpPeer::TOptions options;
  options.refuseNullSender = true;
  StartPeer(options);
  m_context.GetProgramSettings().SetMailReturnAddress("");
  Run(*Job({"a@orvanta.test"}));
  m_context.GetProgramSettings().SetMailReturnAddress("bad\r\nRCPT TO:<x@orvanta.test>");
  Run(*Job({"b@orvanta.test"}));
  EXPECT_EQ(Messages(),
            (Lines{"5: Cant send e-mail to operator a@orvanta.test, From e-mail address is empty",
                   "5: Cant send e-mail to operator b@orvanta.test, From e-mail address "
                   "(bad\r\nRCPT TO:<x@orvanta.test>) not accepted"}));
  EXPECT_TRUE(m_peer->DeliveredMails().empty());
}

TEST_F(TMailExecutorTest, AnAddressCarryingACommandIsRefusedAndTheOthersServed) {
  StartPeer();
  Run(*Job({"a@orvanta.test>\r\nRCPT TO:<x@orvanta.test>", "b@orvanta.test"}));
  EXPECT_EQ(Messages(),
            (Lines{"5: Cant send e-mail to operator, destination e-mail address not accepted "
                   "a@orvanta.test>\r\nRCPT TO:<x@orvanta.test>",
                   "5: E-mail (Alarm) sent to operator b@orvanta.test"}));
  ASSERT_TRUE(m_peer->WaitForMails(1));
  const std::vector<std::string> mails = m_peer->DeliveredMails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(Has(mails[0], "To: b@orvanta.test\n")) << mails[0];
  EXPECT_FALSE(Has(mails[0], "x@orvanta.test")) << mails[0];
}

TEST_F(TMailExecutorTest, ADotLineAndALineBreakInTheSubjectArriveWhole) {
  StartPeer();
  Run(*Job({"a@orvanta.test"}, "Disk\nfull\r\nBcc: x@orvanta.test", "before\r\n.\r\nafter"));
  EXPECT_EQ(Messages(), (Lines{"5: E-mail (Disk full  Bcc: x@orvanta.test) sent to operator "
                               "a@orvanta.test"}));
  ASSERT_TRUE(m_peer->WaitForMails(1));
  const std::string mail = m_peer->DeliveredMails()[0];
  EXPECT_TRUE(Has(mail, "\nSubject: Disk full  Bcc: x@orvanta.test\n")) << mail;
  EXPECT_FALSE(Has(mail, "\nBcc:")) << mail;
  EXPECT_TRUE(Has(mail, "before\n.\nafter")) << mail;
  EXPECT_EQ(m_peer->DeliveredMails().size(), 1u);
}

TEST_F(TMailExecutorTest, AnHtmlMailCarriesItsImageAndAttachmentAsParts) {
  StartPeer();
  std::unique_ptr<TMailJob> job = Job({"a@orvanta.test"}, "Report", "<html><img src=\"cid:image_0\"></html>");
  job->contentType = "text/html";
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
  job->attachments.Add(TRefPtr<TMailPart>(
      new TMailPart("image_0", "chart.png", TMailPart::kInlineImage, png)));
  job->attachments.Add(TRefPtr<TMailPart>(
      new TMailPart("report", "report.csv", TMailPart::kAttachment, {'a', ';', 'b', '\n'})));
  Run(*job);
  EXPECT_EQ(Messages(), Lines{"5: E-mail (Report) sent to operator a@orvanta.test"});
  ASSERT_TRUE(m_peer->WaitForMails(1));
  const std::string mail = m_peer->DeliveredMails()[0];
  EXPECT_TRUE(Has(mail, "Content-Type: multipart/related; type=\"text/html\"")) << mail;
  EXPECT_TRUE(Has(mail, "Content-Type: text/html; charset=us-ascii")) << mail;
  EXPECT_TRUE(Has(mail, "<html><img src=\"cid:image_0\"></html>")) << mail;
  EXPECT_TRUE(Has(mail, "Content-Type: image/png; name=\"chart.png\"")) << mail;
  EXPECT_TRUE(Has(mail, "Content-ID: <image_0>")) << mail;
  EXPECT_TRUE(Has(mail, "iVBORw0KGgoBAgM=")) << mail;
  EXPECT_TRUE(Has(mail, "Content-Disposition: inline; filename=\"report.csv\"")) << mail;
  EXPECT_TRUE(Has(mail, "YTtiCg==")) << mail;
}

}  // namespace
}  // namespace ov
