// The syslog agent against the server's own syslog listener on a free port, fed by logger:
// selection, include and exclude lists, messages taken for good or left for another agent;
// its form and settings.
#include "agents/TSyslogPlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clients/TTavrixSyslogServer.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/ChildProcess.h"
#include "testing/TAgentTestBase.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TSyslogPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TSyslogPlugin> MakeAgent(const char* selection, const char* include = "",
                                           const char* exclude = "") {
    std::unique_ptr<TTavrixPlugin> made = Make("TSyslogPlugin", 19);
    std::unique_ptr<TSyslogPlugin> agent(dynamic_cast<TSyslogPlugin*>(made.release()));
    if (agent && selection != nullptr) {
      agent->SetDSN(selection);
      agent->SetIncludeList(include);
      agent->SetExcludeList(exclude);
    }
    return agent;
  }

  // A running listener on a free port that the context hands to the agents.
  void StartServer() {
    m_server = std::make_unique<TTavrixSyslogServer>([](const TString&) {},
                                                     platform::Clock::Real(), 1000);
    m_server->SetPort(0);
    ASSERT_EQ(0, m_server->Start());
    ASSERT_TRUE(m_server->WaitUntilBound(5s));
    m_context.SetSyslogServer(m_server.get());
  }

  // Sends one message through logger at facility.severity.
  void Log(const char* priority, const std::string& text) {
    platform::ChildProcess logger;
    ASSERT_FALSE(logger.Start({"logger", "--rfc3164", "-n", "127.0.0.1", "-P",
                               std::to_string(m_server->GetBoundPort()), "-d", "-p", priority,
                               "-t", "tag", text}));
    ASSERT_TRUE(logger.Wait(10s));
    ASSERT_EQ(0, logger.ExitCode()) << logger.OutputSoFar();
  }

  void TearDown() override {
    m_context.SetSyslogServer(nullptr);
    if (m_server) {
      m_server->SignalStop();
      m_server->Join();
    }
  }

  std::unique_ptr<TTavrixSyslogServer> m_server;
};

TEST_F(TSyslogPluginTest, Declaration) {
  auto agent = MakeAgent(nullptr);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "Syslog");
  EXPECT_EQ(agent->GetTypeName(), "Syslog");
  EXPECT_EQ(agent->GetDSN(), "56.0");
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TSyslogPlugin"));
  EXPECT_EQ(agent->GetIcon(), "sym_syslog.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=281.htm");
  EXPECT_EQ(agent->GetDescription(), Text(234));
  EXPECT_EQ(agent->GetAlarmGeneration(), 1u);
  EXPECT_EQ(agent->GetAlarmDelay(), 60u);
}

TEST_F(TSyslogPluginTest, WithTheListenerOffEveryTestPasses) {
  for (const char* selection : {"56.0", "Error Local0 ", "Alert Critical Debug Auth "}) {
    auto agent = MakeAgent(selection);
    EXPECT_TRUE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(525));
    EXPECT_EQ(agent->GetErrorLogCount(), 0);
  }
}

TEST_F(TSyslogPluginTest, MessagesAreTakenBySelectionAndFilteredByTheLists) {
  StartServer();
  Log("local0.err", "disk failure on sda");
  Log("local0.err", "disk failure ignored");
  Log("local0.info", "service started");
  Log("auth.err", "login failed");
  Log("authpriv.err", "root session");
  ASSERT_TRUE(WaitUntil([&] { return m_server->GetMessageCount() == 5; }, 10s));

  // In order: each agent takes what its selection names; what it leaves stays for the next.
  static const struct {
    const char* selection;
    const char* include;
    const char* exclude;
    // The report's lines: "facility:severity " and a piece of the text; none: it passes.
    std::vector<std::pair<std::string, std::string>> lines;
  } kCases[] = {
      {"Error Local0 ", "failure", "ignored", {{"Local0:Error ", "disk failure on sda"}}},
      // The excluded one went with the first test.
      {"Error Info Local0 ", "", "", {{"Local0:Info ", "service started"}}},
      {"Error Authpriv ", "", "", {{"Authpriv:Error ", "root session"}}},
      {"Error Auth ", "nothing, login", "", {{"Auth:Error ", "login failed"}}},
      {"Error Auth Authpriv Local0 ", "", "", {}},
  };
  const std::string title = "Matching syslog messages received:";
  ASSERT_EQ(Text(64).Str(), title + "%s");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selection);
    auto agent = MakeAgent(c.selection, c.include, c.exclude);
    const bool passed = agent->Test(false);
    EXPECT_EQ(passed, c.lines.empty());
    if (c.lines.empty()) {
      EXPECT_EQ(agent->GetResultText(), Text(525));
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
      continue;
    }
    EXPECT_EQ(agent->GetResultText(), Text(523));
    // Taken messages are reported even by a test that is not a regular one.
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    const std::string logged = agent->GetErrorLogEntry(0)->GetMessage().Str();
    ASSERT_EQ(logged.rfind(title, 0), 0u) << logged;
    std::string report = logged.substr(title.size());
    for (const auto& [head, piece] : c.lines) {
      const std::size_t end = report.find('\n');
      ASSERT_NE(end, std::string::npos) << report;
      const std::string line = report.substr(0, end);
      EXPECT_EQ(line.rfind(head, 0), 0u) << line;
      EXPECT_NE(line.find(piece), std::string::npos) << line;
      report.erase(0, end + 1);
    }
    EXPECT_EQ(report, "");
  }
  EXPECT_EQ(m_server->GetMessageCount(), 0);
}

TEST_F(TSyslogPluginTest, IncludeAndExcludeLists) {
  static const struct {
    const char* include;
    const char* exclude;
    const char* text;
    bool counts;
  } kCases[] = {
      {"", "", "anything", true},
      {"disk", "", "disk full", true},
      {"disk;net", "", "net down", true},
      {"disk", "", "net down", false},
      {"disk", "full", "disk full", false},
      {"", "a,,b", "only b", false},
      // Only the whole list is trimmed: the second string begins with a blank.
      {"x, down", "", "netdown", false},
      {"x, down", "", "net down", true},
      {"  down  ", "", "down", true},
      {"disk", "full", "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.include << "|" << c.exclude << "|" << c.text);
    auto agent = MakeAgent("Error ", c.include, c.exclude);
    EXPECT_EQ(agent->Counts(TString(c.text)), c.counts);
  }
}

TEST_F(TSyslogPluginTest, FormTicksWholeNamesAndRebuildsTheSelection) {
  auto agent = MakeAgent("Error Authpriv ", "inc", "exc");
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(380));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 21 + 8 + 2);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "Auth");
  EXPECT_EQ(group.GetDescriptor(0).GetOption(0).GetValue(), "");
  EXPECT_EQ(group.GetDescriptor(1).GetFieldName(), "Authpriv");
  EXPECT_EQ(group.GetDescriptor(1).GetOption(0).GetValue(), "1");
  EXPECT_EQ(group.GetDescriptor(1).GetLabel(), Text(203));
  EXPECT_EQ(group.GetDescriptor(21).GetFieldName(), "Alert");
  EXPECT_EQ(group.GetDescriptor(25).GetFieldName(), "Error");
  EXPECT_EQ(group.GetDescriptor(25).GetOption(0).GetValue(), "1");
  EXPECT_EQ(group.GetDescriptor(25).GetLabel(), Text(204));
  EXPECT_EQ(group.GetDescriptor(29).GetFieldName(), "txtInclude");
  EXPECT_EQ(group.GetDescriptor(29).GetOption(0).GetValue(), "inc");
  EXPECT_EQ(group.GetDescriptor(30).GetFieldName(), "txtExclude");

  static const struct {
    std::vector<const char*> boxes;
    bool withLists;
    int error;  // -1: none
    const char* selection;
  } kCases[] = {
      {{"Local7", "Auth", "Error", "Alert"}, true, -1, "Alert Error Auth Local7 "},
      {{}, true, 202, "Error Authpriv "},
      {{"Error"}, false, 123, "Error Authpriv "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selection);
    auto parsed = MakeAgent("Error Authpriv ");
    TPropertyRecord form;
    for (const char* box : c.boxes) form.AddValue(box, TString("1"));
    if (c.withLists) {
      form.AddValue("txtInclude", TString("a,b"));
      form.AddValue("txtExclude", TString("c"));
    }
    TString error;
    const bool ok = parsed->ParsePropertiesPage(form, error, false) &&
                    parsed->ParsePropertiesPage(form, error, true);
    EXPECT_EQ(ok, c.error < 0);
    EXPECT_EQ(error, c.error < 0 ? TString() : Text(static_cast<uint32_t>(c.error)));
    EXPECT_EQ(parsed->GetDSN(), c.selection);
    EXPECT_EQ(parsed->GetIncludeList(), c.error < 0 ? "a,b" : "");
  }
}

TEST_F(TSyslogPluginTest, ListsComeBackFromTheSettingsAndWithCopies) {
  auto agent = MakeAgent("Error Local0 ", "disk;net", "ignored");
  const std::string path = SaveToFile(*agent, true);
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TSyslogPlugin", path);
  auto* syslog = dynamic_cast<TSyslogPlugin*>(loaded.get());
  ASSERT_NE(syslog, nullptr);
  EXPECT_EQ(syslog->GetDSN(), "Error Local0 ");
  EXPECT_EQ(syslog->GetIncludeList(), "disk;net");
  EXPECT_EQ(syslog->GetExcludeList(), "ignored");
  auto copy = MakeAgent(nullptr);
  copy->CopyFrom(*agent);
  EXPECT_EQ(copy->GetIncludeList(), "disk;net");
  EXPECT_EQ(copy->GetExcludeList(), "ignored");
  EXPECT_EQ(copy->GetSize(), agent->GetSize());
}

}  // namespace
}  // namespace ov
