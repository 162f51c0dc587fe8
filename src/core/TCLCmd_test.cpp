#include "core/TCLCmd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/CTestThread.h"
#include "core/IStatisticsCollection.h"
#include "core/IStatisticsDatabase.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTestRoad.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class TCLCmdTest : public TTestRoadFixture {
 protected:
  // The result lines of a command line; markup lines as they are, text lines with "[text] ".
  Lines Run(const std::string& commandLine) {
    TCLCmd::TResultLines result;
    m_core->GetCommandInterface().Parse(TString(commandLine), "admin", 0, result);
    Lines lines;
    for (const TCLCmd::TResultLine& line : result) {
      lines.push_back((line.markup ? "" : "[text] ") + line.text.Str());
    }
    return lines;
  }

  // The lines between the echoed command line and "<hr>".
  Lines Output(const std::string& commandLine) {
    Lines lines = Run(commandLine);
    Lines output;
    for (std::size_t i = 1; i < lines.size() && lines[i] != "<hr>"; ++i) output.push_back(lines[i]);
    return output;
  }

  // An object at the address holding the agents, added to the manager.
  TRefPtr<TTavrixObject> AddObject(const char* address, const std::vector<TTavrixPlugin*>& agents) {
    return AddObjectAt(address, address, agents);
  }

  static Lines HelpLines() {
    return {"Command list ",
            "list - list object/agent/network",
            "grep - Extracts strings that match parameter",
            "help - Shows a summary of commands",
            "status - Shows status information about Orvanta",
            "term-agent - Terminates agent test threads (and deactivate agent) that have been "
            "executing for more than 10 mins, ",
            "save-settings - Saves the settings",
            "send-mail - Sends the input to Zentrova (mailserver must be configured)",
            "show-log - Search the xml log, show-log &quot;from-date&quot; &quot;to-date&quot; , "
            "date format YYYY-MM-DD HH:MM:SS",
            "import-object - Imports object from text file, import-object &quot;filename&quot;",
            "dump-syslog - Dumps the content of the internal syslog server, dump-syslog "
            "[&quot;max entries&quot;]",
            "flush-settings - Flushes the settings to disk",
            "update-agentuptime - Updates uptime statistics for agents",
            "flush-recordmgr - Flush record manager content to disk"};
  }
  static Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(TCLCmdTest, PipelinesAndTheirResultLines) {
  auto ok = AddObject("10.0.0.1", {MakeAgent(1).Get(), MakeAgent(2).Get()});
  const Lines kEnd = {"<hr>", TCLCmd::kBanner, "<br>"};
  static const struct {
    const char* line;
    Lines expected;  // without the echo line and the end lines
    const char* error;
  } kCases[] = {
      {"help", HelpLines(), nullptr},
      {"status | grep Agents",
       {" Objects 1, Agents 2, Alarm 0, Ok 2, In Test 0", "Agents currently in test"},
       nullptr},
      {"foo | help", HelpLines(), "<b>Command foo not recognized</b>"},
      {"help | foo | bar", HelpLines(), "<b>Command bar not recognized</b>"},
      {"|||", {}, nullptr},
      {"  ", {}, nullptr},
      {"help > grep save", {"save-settings - Saves the settings"}, nullptr},
      {"HELP < GREP flush-", {"flush-settings - Flushes the settings to disk",
                              "flush-recordmgr - Flush record manager content to disk"},
       nullptr},
      {"list", {"<b>missing parameters</b>"}, nullptr},
      {"list network", {"<b>Unknown sub command \"network\"</b>"}, nullptr},
      // ">" and "<" join commands like "|", so they never reach an argument.
      {"list a&b\"", {"<b>Unknown sub command \"a&amp;b&quot;\"</b>"}, nullptr},
      {"show-log 2004-01-01 00:00:00 2004-01-02", {"<b>Wrong number of parameters</b>"}, nullptr},
      {"import-object", {"<b>Wrong number of parameters</b>"}, nullptr},
      {"import-object nosuch.txt", {"<b>Cannot open file nosuch.txt</b>"}, nullptr},
      {"import-object it's.txt", {"<b>Cannot open file it&#39;s.txt</b>"}, nullptr},
      {"dump-syslog", {"Syslog server is not started, aborting"}, nullptr},
      {"flush-settings", {"Done."}, nullptr},
      {"save-settings", {"Save of settings will begin within 2 seconds"}, nullptr},
      {"flush-recordmgr", {"Flush done<br>"}, nullptr},
      {"<script>", {}, "<b>Command script not recognized</b>"},
      {"a&b", {}, "<b>Command a&amp;b not recognized</b>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Lines expected = {std::string("[text] > ") + c.line};
    expected = Concat(expected, c.expected);
    expected.push_back("<hr>");
    if (c.error != nullptr) expected.push_back(c.error);
    expected.push_back(TCLCmd::kBanner);
    expected.push_back("<br>");
    EXPECT_EQ(Run(c.line), expected);
  }
  EXPECT_TRUE(m_core->AreSettingsChanged());
}

TEST_F(TCLCmdTest, ImportObjectReadsAFileOfTheRootFolder) {
  m_core->GetObjectImport().SetHostMacLookup([](const TString&, TString&) { return false; });
  {
    std::ofstream out(m_core->MakeRootPath("hosts.txt").Str(), std::ios::binary);
    out << "web2;10.0.0.77;imported\r\nbroken\r\n";
  }
  const Lines expected = {
      "<b>The operation was partial successful (1 format errors detected), 1 objects contaning 0 "
      "agents added</b>"};
  EXPECT_EQ(Output("import-object hosts.txt"), expected);
  EXPECT_TRUE(m_core->GetModel().GetObjectStore().FindObjectByName("web2"));
  // A path is reduced to its base name: the same file of the root folder is read again.
  EXPECT_EQ(Output("import-object ../../hosts.txt").size(), 1u);
  EXPECT_EQ(Output("import-object /etc/passwd"), Lines{"<b>Cannot open file /etc/passwd</b>"});
}

TEST_F(TCLCmdTest, ListObjectUsesTheObjectPagesAndEscapes) {
  m_factory.listedObjects = {{"web", "10.0.0.1", "front"},
                             {"<b>db</b>", "db.lab", "a & b"}};
  MakeCore();
  const Lines expected = {"web (10.0.0.1) - front",
                          "&lt;b&gt;db&lt;/b&gt; (db.lab) - a &amp; b"};
  EXPECT_EQ(Output("LIST object"), expected);
  EXPECT_EQ(Output("list Object"), expected);
  EXPECT_EQ(Output("list object | grep db"), Lines{expected[1]});
  EXPECT_FALSE(Calls("object module: object list admin").empty());
}

TEST_F(TCLCmdTest, DumpSyslogListsTheReceivedMessagesEscaped) {
  for (int i = 0; i < 7; ++i) {
    ISyslogServer::TMessage message;
    message.facilityText = "user";
    message.priorityText = "notice";
    message.text = i == 0 ? "<script>alert('x')</script>" : TString::Formatted("message %d", i);
    message.receiveTime = 1700000000;
    message.host = "10.0.0.9";
    message.port = 40000 + static_cast<uint32_t>(i);
    message.facility = 1;
    message.priority = 5;
    m_factory.syslogMessages.push_back(message);
  }
  m_core->GetProgramSettings().SetSyslogServerSettings(true, 5514, 600);
  EXPECT_EQ(Output("dump-syslog"), Lines{"Internal error, aborting"});
  m_core->GetSystemLog().UpdateSyslogServer();

  auto countRows = [](const Lines& lines) {
    int rows = 0;
    for (const std::string& line : lines) rows += line.find("<td colspan=7>&nbsp;") != std::string::npos;
    return rows;
  };
  static const struct {
    const char* line;
    int rows;
  } kCases[] = {
      {"dump-syslog 5", 5}, {"dump-syslog -3", 7}, {"dump-syslog", 7}, {"dump-syslog 1 2", 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(countRows(Output(c.line)), c.rows);
  }

  const Lines lines = Output("dump-syslog 1");
  std::tm local{};
  const std::time_t when = 1700000000;
  localtime_r(&when, &local);
  char time[32];
  std::strftime(time, sizeof(time), "%Y-%m-%d %H:%M:%S", &local);
  const Lines expected = {
      "<table><tr class=\"textb\" bgcolor=\"#e0e0e0\"><td>Fac. code</td><td>Prio "
      "code</td><td>Time</td><td>Host</td><td>Port</td><td>Fac.</td><td>Prio</td></tr>",
      std::string("<tr class=\"text\"><td>user</td><td>notice</td><td>") + time +
          "</td><td>10.0.0.9</td><td>40000</td><td>1</td><td>5</td></tr><tr "
          "class=\"text\"><td colspan=7>&nbsp;&nbsp;&nbsp;&nbsp;&lt;script&gt;alert(&#39;x&#39;)"
          "&lt;/script&gt;</td>",
      "</tr></table>"};
  EXPECT_EQ(lines, expected);

  m_factory.syslogMessages.clear();
  EXPECT_EQ(Output("dump-syslog"),
            (Lines{expected[0], "<tr class=\"text\"><td colspan=7>No packets found</td>",
                   "</tr></table>"}));
}

TEST_F(TCLCmdTest, ShowLogSearchesTheSystemLogAndEscapesOnce) {
  // Still queued in the live log: the command writes it before it reads.
  m_core->LogSystemMessage("<script>alert(1)</script> & more", 0);
  // The system log stamps its entries with the manager's clock.
  const std::time_t now = static_cast<std::time_t>(m_clock.Now());
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof(today), "%Y-%m-%d", &local);
  const std::time_t later = now + 2 * 86400;
  localtime_r(&later, &local);
  char after[16];
  std::strftime(after, sizeof(after), "%Y-%m-%d", &local);

  const Lines lines = Output(std::string("show-log ") + today + " 00:00:00 " + after + " 00:00:00");
  bool found = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i + 1] == "&lt;script&gt;alert(1)&lt;/script&gt; &amp; more") {
      found = true;
      EXPECT_EQ(lines[i].rfind(std::string("<hr>") + today, 0), 0u) << lines[i];
    }
  }
  EXPECT_TRUE(found) << ::testing::PrintToString(lines);
  // A day without entries gives nothing.
  EXPECT_TRUE(Output("show-log 2004-01-01 00:00:00 2004-01-02 00:00:00").empty());
}

TEST_F(TCLCmdTest, TermAgentCutsTestsRunningLongerThanTenMinutes) {
  auto hung = MakeAgent(1);
  auto idle = MakeAgent(2);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  hung->SetGate(gate);
  auto object = AddObject("10.0.0.5", {hung.Get(), idle.Get()});
  {
    // An agent without a test thread is never touched, however old its last test.
    TWriteGuard lock(idle->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    idle->SetLastTestTime(1);
  }
  std::shared_ptr<platform::Event> finished = StartTest(*hung);
  ASSERT_NE(finished, nullptr);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));

  m_clock.Advance(600);
  EXPECT_EQ(Output("status | grep Scripted"),
            Lines{"10.0.0.5-agent1 (Scripted) test time 600 s"});
  EXPECT_EQ(Output("term-agent"), Lines{"Terminating agents threads that have hung"});
  m_clock.Advance(1);
  EXPECT_EQ(Output("status | grep Objects"),
            Lines{" Objects 1, Agents 2, Alarm 0, Ok 2, In Test 1"});
  EXPECT_EQ(Output("term-agent"), (Lines{"Terminating agents threads that have hung",
                                         "10.0.0.5-agent1 (Scripted) test thread terminated"}));
  {
    TReadGuard lock(hung->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    EXPECT_EQ(hung->GetTestThread(), nullptr);
    EXPECT_FALSE(hung->IsActive());
    EXPECT_TRUE(idle->IsActive());
  }
  EXPECT_EQ(Output("status | grep Objects"),
            Lines{" Objects 1, Agents 2, Alarm 0, Ok 2, In Test 0"});
  // The cut test runs to its end on its own and writes nothing back.
  gate->Open();
  EXPECT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
  TReadGuard lock(hung->GetLock());
  ASSERT_TRUE(lock.Lock(0));
  EXPECT_EQ(hung->GetTestCount(), 0u);
}

TEST_F(TCLCmdTest, StatusReportsTheModelAndTheOwnProcess) {
  auto agent = MakeAgent(1);
  auto object = AddObject("10.0.0.7", {agent.Get()});
  {
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    agent->SetStatus(TTavrixPlugin::kStatusAlarm);
  }
  const Lines lines = Output("status");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], " Objects 1, Agents 1, Alarm 1, Ok 0, In Test 0");
  EXPECT_EQ(lines[1], "Agents currently in test");
  auto has = [&lines](const std::string& prefix) {
    for (const std::string& line : lines) {
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  for (const char* prefix : {"Uptime: ", "<hr>Host machine data", "Working set ",
                             "Peak working set ", "Thread count ", "Free disk space ",
                             "<hr>Processes running on machine", "ov_core_tests"}) {
    SCOPED_TRACE(prefix);
    EXPECT_TRUE(has(prefix)) << ::testing::PrintToString(lines);
  }
}

TEST_F(TCLCmdTest, UpdateAgentUptimeCountsTheAgentsThatGotFigures) {
  auto measured = MakeAgent(1);
  auto silent = MakeAgent(2);
  auto object = AddObject("10.0.0.8", {measured.Get(), silent.Get()});
  TRefPtr<IStatisticsCollection> series =
      m_core->GetStatisticsDatabase()->GetCollection(1, IStatisticsDatabase::kStatusType);
  ASSERT_TRUE(series);
  const uint32_t now = static_cast<uint32_t>(m_clock.Now());
  series->StoreValue(now - 7200, 1.0f);
  series->StoreValue(now - 3600, 3.0f);
  series->StoreValue(now - 60, 1.0f);
  EXPECT_EQ(Output("update-agentuptime"), Lines{"Done - 1 agents updated<br>"});
  TReadGuard lock(measured->GetLock());
  ASSERT_TRUE(lock.Lock(0));
  EXPECT_GT(measured->GetUptimeStatistics().values[0], 0.0f);
}

TEST(TCLCmdUptimeTest, DaysHoursAndMinutes) {
  static const struct {
    int64_t seconds;
    const char* text;
  } kCases[] = {
      {-5, "Uptime: 0 days, 0 hours, 0 minutes"},
      {59, "Uptime: 0 days, 0 hours, 0 minutes"},
      {90061, "Uptime: 1 days, 1 hours, 1 minutes"},
      {86399, "Uptime: 0 days, 23 hours, 59 minutes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TTavrixCore::FormatUptime(c.seconds), c.text);
  }
}

TEST_F(TCLCmdTest, SendMailNeedsARecipient) {
  EXPECT_EQ(Output("help | send-mail"), Lines{"<b>No debug mail recipient set in init.cfg</b>"});
}

}  // namespace
}  // namespace ov
