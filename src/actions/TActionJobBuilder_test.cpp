#include "actions/TActionJobBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/TWakeOnLanJob.h"
#include "core/TMailPart.h"
#include "core/TMailRecipient.h"
#include "testing/TActionThreadCore.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

TPtrArray<TString> Texts(std::initializer_list<const char*> texts) {
  TPtrArray<TString> list;
  for (const char* text : texts) list.Add(TString(text));
  return list;
}

// Two records: alice with two addresses, bob with one.
TPtrArray<TMailRecipient> TwoRecipients(const char* a1, const char* a2, const char* b1) {
  TPtrArray<TMailRecipient> recipients;
  TMailRecipient alice("alice", a1);
  alice.AddAddress(a2);
  recipients.Add(alice);
  recipients.Add(TMailRecipient("bob", b1));
  return recipients;
}

TMailPartArray TwoParts() {
  TMailPartArray parts;
  parts.Add(MakeRef<TMailPart>("report", "report.html", TMailPart::kAttachment,
                               std::vector<uint8_t>{'<', 'p', '>'}));
  parts.Add(MakeRef<TMailPart>("image_0", "graph_0.png", TMailPart::kInlineImage,
                               std::vector<uint8_t>{0x89}));
  return parts;
}

class TActionJobBuilderTest : public TActionThreadCore {};

// Every builder as the action thread receives its job: the jobs are built while the thread
// still waits, then run in queue order.
TEST_F(TActionJobBuilderTest, EachBuilderFillsItsJob) {
  MakeCore(false);
  m_core->GetProgramSettings().SetGsmPin("1234");
  m_core->GetProgramSettings().SetPageGateHost("pg.example");
  IActionJobBuilder& jobs = Builder();
  const struct {
    const char* name;
    std::function<void()> build;
    const char* expected;
  } kCases[] = {
      {"mail: two records of two and one addresses give three addresses in order",
       [&] {
         QueueJob(jobs.MakeMailJob(TwoRecipients("a@x", "b@x", "c@x"), "Subject", "Body",
                                   TwoParts(), "text/html", 5));
       },
       "mail 5 text/html parts: report=report.html/4/3 image_0=graph_0.png/2/1 to a@x, b@x, "
       "c@x | Subject | Body"},
      {"operator mail: no parts, the client's content type",
       [&] { QueueJob(jobs.MakeOperatorMailJob(TwoRecipients("a@x", "b@x", "c@x"), "S", "T", 6)); },
       "mail 6  parts: to a@x, b@x, c@x | S | T"},
      {"mail to plain addresses",
       [&] {
         QueueJob(jobs.MakeMailToAddressesJob(Texts({"x@y", "z@y"}), "S", "B", 7));
       },
       "mail 7  parts: to x@y, z@y | S | B"},
      {"SMS to recipients, with the PIN of now",
       [&] { QueueJob(jobs.MakeSmsJob(TwoRecipients("+1", "+2", "+3"), "down", 8)); },
       "sms 8 pin 1234 to +1, +2, +3 | down"},
      {"SMS to plain numbers, with the PIN of now",
       [&] { QueueJob(jobs.MakeSmsToNumbersJob(Texts({"+4"}), "up", 9)); },
       "sms 9 pin 1234 to +4 | up"},
      {"PageGate to recipients",
       [&] {
         QueueJob(jobs.MakePageGateJob(TwoRecipients("id1", "id2", "id3"), "gate", "msg", 10));
       },
       "pagegate 10 gate to id1, id2, id3 | msg"},
      {"PageGate to plain ids with PG_HOST",
       [&] {
         QueueJob(jobs.MakePageGateToRecipientsJob(
             Texts({"r1", "r2"}), m_core->GetProgramSettings().GetPageGateHost(), "msg", 11));
       },
       "pagegate 11 pg.example to r1, r2 | msg"},
      {"a command keeps an argument with blanks and quotes as one",
       [&] {
         QueueJob(jobs.MakeWindowsCommandJob("notify", Texts({"-v", "a \"b\" 'c' d"}), 12));
       },
       "command 12 notify <-v> <a \"b\" 'c' d>"},
      {"SSH2 port 0 gives 22",
       [&] { QueueJob(jobs.MakeRemoteCommandJob("uptime", "h", 0, "u", "p", false, 13)); },
       "remote 13 h:22 u/p ssh | uptime"},
      {"Telnet port 0 gives 23",
       [&] { QueueJob(jobs.MakeRemoteCommandJob("uptime", "h", 0, "u", "p", true, 13)); },
       "remote 13 h:23 u/p telnet | uptime"},
      {"SSH2 port 2222 is kept",
       [&] { QueueJob(jobs.MakeRemoteCommandJob("uptime", "h", 2222, "u", "p", false, 13)); },
       "remote 13 h:2222 u/p ssh | uptime"},
      {"Telnet port 2222 is kept",
       [&] { QueueJob(jobs.MakeRemoteCommandJob("uptime", "h", 2222, "u", "p", true, 13)); },
       "remote 13 h:2222 u/p telnet | uptime"},
      {"service stop",
       [&] {
         QueueJob(jobs.MakeServiceControlJob(IActionJobBuilder::kServiceStop, "h", "svc", 14));
       },
       "service 14 7 h svc"},
      {"service restart",
       [&] {
         QueueJob(jobs.MakeServiceControlJob(IActionJobBuilder::kServiceRestart, "h", "svc", 14));
       },
       "service 14 15 h svc"},
      {"clear event log",
       [&] { QueueJob(jobs.MakeClearEventLogJob("System", "h", "backup.evt", 15)); },
       "clearlog 15 System h backup.evt"},
      {"net send", [&] { QueueJob(jobs.MakeNetSendJob("srv", "user", "hello", 16)); },
       "netsend 16 srv user | hello"},
      {"Wake-on-LAN keeps delay 0 and count 0",
       [&] { QueueJob(jobs.MakeWakeOnLanJob("00:11:22:33:44:55", "10.0.0.5", 0, 0, 17)); },
       "wol 17 00:11:22:33:44:55 10.0.0.5 0 0"},
      {"FTP transfer: group 0, parts in order",
       [&] {
         QueueJob(jobs.MakeFtpTransferJob("ftp.example/reports", "u", "p", 2121, TwoParts()));
       },
       "ftp 0 ftp.example/reports:2121 u/p parts: report=report.html/4/3 "
       "image_0=graph_0.png/2/1"},
      {"SNMP set", [&] { QueueJob(jobs.MakeSnmpSetJob("h", "public", "1.3.6.1.2", "42", 1, 18)); },
       "snmpset 18 h public 1.3.6.1.2 42 1"},
      {"HTTP request: group 0",
       [&] {
         QueueJob(jobs.MakeHttpJob("http://h/x", false, 2, "a=b", "u", "p", 8080, "proxy", 3128));
       },
       "http 0 http://h/x plain 2 u/p 8080 proxy:3128 | a=b"},
      {"HTTPS request",
       [&] { QueueJob(jobs.MakeHttpJob("https://h/", true, 1, "", "", "", 0, "", 0)); },
       "http 0 https://h/ tls 1 / 0 :0 | "},
  };
  for (const auto& c : kCases) c.build();
  // A later PIN reaches only the jobs built after it.
  m_core->GetProgramSettings().SetGsmPin("9999");
  QueueJob(jobs.MakeSmsToNumbersJob(Texts({"+5"}), "later", 9));
  StartThread();
  const size_t count = sizeof(kCases) / sizeof(kCases[0]);
  ASSERT_TRUE(WaitForJobs(count + 1));
  const Lines ran = RunJobs();
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(ran[i], kCases[i].expected);
  }
  EXPECT_EQ(ran[count], "sms 9 pin 9999 to +5 | later");
  EXPECT_EQ(Messages(), Lines{});
}

TEST_F(TActionJobBuilderTest, AWakeOnLanJobNoBuilderFilledHasItsOwnDefaults) {
  const TWakeOnLanJob job(0);
  EXPECT_EQ(job.GetType(), 14);
  EXPECT_EQ(job.delaySeconds, 1u);
  EXPECT_EQ(job.packetCount, 5u);
}

TEST_F(TActionJobBuilderTest, TheSettingsGettersReturnWhatWasSet) {
  MakeCore(false);
  m_core->GetProgramSettings().SetPrimarySmtpServer("smtp1");
  m_core->GetProgramSettings().SetSecondarySmtpServer("smtp2");
  m_core->GetProgramSettings().SetMailReturnAddress("ovt@example");
  m_core->GetProgramSettings().SetGsmPort("COM3");
  m_core->GetProgramSettings().SetGsmPin("0000");
  m_core->GetProgramSettings().SetPageGateMethod(1);
  m_core->GetProgramSettings().SetPageGatePollDirectory("/var/spool/pg/");
  m_core->GetProgramSettings().SetPageGateHost("pg");
  EXPECT_EQ(m_core->GetProgramSettings().GetPrimarySmtpServer(), "smtp1");
  EXPECT_EQ(m_core->GetProgramSettings().GetSecondarySmtpServer(), "smtp2");
  EXPECT_EQ(m_core->GetProgramSettings().GetMailReturnAddress(), "ovt@example");
  EXPECT_EQ(m_core->GetProgramSettings().GetGsmPort(), "COM3");
  EXPECT_EQ(m_core->GetProgramSettings().GetGsmPin(), "0000");
  EXPECT_EQ(m_core->GetProgramSettings().GetPageGateMethod(), 1u);
  EXPECT_EQ(m_core->GetProgramSettings().GetPageGatePollDirectory(), "/var/spool/pg/");
  EXPECT_EQ(m_core->GetProgramSettings().GetPageGateHost(), "pg");
}

}  // namespace
}  // namespace ov
