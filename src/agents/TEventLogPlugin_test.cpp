// The event log agent on event stores written by the test: the position it learns, the
// events it lists and filters, the unreadable log and its settings and form.
#include "agents/TEventLogPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TPropertyPageList.h"
#include "core/TTavrixEventLog.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/EventStore.h"
#include "testing/TAgentTestBase.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

class TEventLogPluginTest : public TAgentTestBase {
 protected:
  TEventLogPluginTest() {
    m_context.SetRootFolder(m_root.Path() + "/");
    m_store = m_root.Path() + "/" + TEventLogPlugin::kStoreFolder;
  }

  std::unique_ptr<TEventLogPlugin> MakeEventLog() {
    std::unique_ptr<TTavrixPlugin> made = Make("TEventLogPlugin", 0);
    auto* agent = dynamic_cast<TEventLogPlugin*>(made.get());
    EXPECT_NE(agent, nullptr);
    made.release();
    std::unique_ptr<TEventLogPlugin> eventLog(agent);
    eventLog->SetClock(m_clock);
    return eventLog;
  }

  uint32_t Write(const char* log, uint32_t type, uint32_t id, const char* source,
                 const char* message, const char* computer = "host1") {
    platform::EventRecord record;
    record.timeWritten = 1700000000;
    record.eventType = type;
    record.eventId = id;
    record.source = source;
    record.computer = computer;
    record.user = "root";
    record.message = message;
    EXPECT_FALSE(platform::AppendEventRecord(m_store, log, &record));
    return record.recordNumber;
  }

  std::string Line(uint32_t id, const char* computer, const char* source) const {
    return TString::Formatted(Text(TEventLogPlugin::kEventLineText).CStr(), id, computer, source,
                              "root", TTavrixEventLog::FormatEventTime(1700000000).CStr())
        .Str();
  }

  TFakeClock m_clock;
  std::string m_store;
};

TEST_F(TEventLogPluginTest, TheFirstTestOnlyLearnsThePosition) {
  Write("System", 1, 7, "Disk", "old\n");
  Write("System", 1, 8, "Disk", "older\n");
  auto agent = MakeEventLog();
  agent->SetResultText("before");
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetLastRecord(), 2u);
  EXPECT_EQ(agent->GetResultText(), TString("before"));
  EXPECT_TRUE(Errors(*agent).empty());
  // Nothing new since.
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TEventLogPlugin::kNoNewEventsText));
}

TEST_F(TEventLogPluginTest, NewErrorsOfAnyIdAreListedNewestFirst) {
  Write("System", 1, 1, "Disk", "seen\n");
  auto agent = MakeEventLog();
  agent->SetEventId(-1);
  agent->SetEventType(1);
  ASSERT_TRUE(agent->Test(true));
  Write("System", 1, 0xC0000011, "Disk", "disk full\n");
  Write("System", 2, 12, "Disk", "only a warning\n");
  Write("System", 1, 13, "Net", "link down\n");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TEventLogPlugin::kMatchesText));
  EXPECT_EQ(agent->GetLastRecord(), 4u);
  const std::string expected = Text(TEventLogPlugin::kMatchesText).Str() + "\n" +
                               Line(13, "host1", "Net") + "link down\n" + "\n" +
                               Line(0x11, "host1", "Disk") + "disk full\n";
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{expected});

  // Without the show-text flag the message gives way to the fixed text.
  agent->SetShowText(false);
  Write("System", 1, 14, "Net", "link down again\n");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(Errors(*agent).back(), Text(TEventLogPlugin::kMatchesText).Str() + "\n" +
                                       Line(14, "host1", "Net") +
                                       Text(TEventLogPlugin::kNoMessageText).Str());
}

TEST_F(TEventLogPluginTest, FiltersOfComputerSourceAndWords) {
  static const struct {
    const char* name;
    const char* computer;
    const char* source;
    const char* include;
    const char* exclude;
    const char* eventComputer;
    const char* eventSource;
    const char* message;
    bool matches;
  } kCases[] = {
      {"same computer", "host1", "", "", "", "host1", "Disk", "x\n", true},
      {"other computer", "host1", "", "", "", "host2", "Disk", "x\n", false},
      {"source", "", "Disk", "", "", "host1", "Disk", "x\n", true},
      {"other source", "", "Disk", "", "", "host1", "disk", "x\n", false},
      {"include full", "", "", "disk,full", "", "host1", "Disk", "volume is full\n", true},
      {"include neither", "", "", "disk,full", "", "host1", "Disk", "volume ok\n", false},
      {"include no words", "", "", " , ", "", "host1", "Disk", "volume ok\n", false},
      {"exclude backup", "", "", "", "backup", "host1", "Disk", "backup failed\n", false},
      {"exclude other", "", "", "", "backup", "host1", "Disk", "restore failed\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto agent = MakeEventLog();
    agent->SetEventId(-1);
    agent->SetComputer(c.computer);
    agent->SetSource(c.source);
    agent->SetInclude(c.include);
    agent->SetExclude(c.exclude);
    Write("System", 1, 1, "Disk", "start\n");
    ASSERT_TRUE(agent->Test(true));
    Write("System", 1, 5, c.eventSource, c.message, c.eventComputer);
    // The working copy a test thread would run judges the same.
    auto copy = MakeEventLog();
    copy->CopyFrom(*agent);
    EXPECT_EQ(copy->Test(true), !c.matches);
    agent->CopyStatisticsFrom(*copy);
    EXPECT_EQ(agent->GetLastRecord(), copy->GetLastRecord());
  }
}

TEST_F(TEventLogPluginTest, WordLists) {
  auto agent = MakeEventLog();
  agent->SetInclude("disk,full");
  agent->SetExclude("backup");
  EXPECT_TRUE(agent->PassesInclude(""));
  EXPECT_TRUE(agent->PassesInclude("is full"));
  EXPECT_FALSE(agent->PassesInclude("Disk FULL"));
  EXPECT_TRUE(agent->PassesExclude(""));
  EXPECT_FALSE(agent->PassesExclude("a backup"));
  EXPECT_TRUE(agent->PassesExclude("a Backup"));
}

TEST_F(TEventLogPluginTest, AMissingLogIsTriedSixTimes) {
  static const struct {
    bool ignore;
    bool passes;
  } kCases[] = {{true, true}, {false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ignore);
    auto agent = MakeEventLog();
    agent->SetCustomLog("Nowhere");
    agent->SetIgnoreError(c.ignore);
    agent->SetResultText("before");
    const int64_t slept = m_clock.SleptMilliseconds();
    EXPECT_EQ(agent->Test(true), c.passes);
    EXPECT_EQ(m_clock.SleptMilliseconds() - slept, 500);
    if (c.ignore) {
      EXPECT_EQ(agent->GetResultText(), TString("before"));
      EXPECT_TRUE(Errors(*agent).empty());
    } else {
      EXPECT_EQ(agent->GetResultText(), Text(TEventLogPlugin::kOpenFailedText));
      EXPECT_EQ(Errors(*agent),
                std::vector<std::string>{TString::Formatted(
                    Text(TEventLogPlugin::kReadErrorText).CStr(),
                    "failed to open eventlog Nowhere").Str()});
    }
  }
}

TEST_F(TEventLogPluginTest, TheServersOwnEventsAreNeverListed) {
  TTavrixEventLog own{TString(m_store)};
  own.RegisterEventSource();
  own.ReportSystemMessage("first");
  auto agent = MakeEventLog();
  agent->SetLogName("Application");
  agent->SetEventId(-1);
  agent->SetEventType(4);
  ASSERT_TRUE(agent->Test(true));
  own.ReportSystemMessage("second");
  own.ReportAgentMessage("object", "agent", "failed");
  agent->SetEventType(1);
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TEventLogPlugin::kNoNewEventsText));
  EXPECT_TRUE(Errors(*agent).empty());
}

TEST_F(TEventLogPluginTest, ARemoteHostGivesTheNotSupportedText) {
  auto agent = MakeEventLog();
  TRefPtr<IAgentOwner> remote(new TAgentTestOwner("192.0.2.1"));
  agent->SetOwner(remote.Get());
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TEventLogPlugin::kOpenFailedText));
  EXPECT_EQ(Errors(*agent),
            std::vector<std::string>{TString::Formatted(
                Text(TEventLogPlugin::kReadErrorText).CStr(),
                "failed to open eventlog System, the event log of another machine is not "
                "supported on this platform").Str()});
}

TEST_F(TEventLogPluginTest, DeclarationFormAndSettings) {
  auto agent = MakeEventLog();
  EXPECT_EQ(agent->GetName(), TString("Eventlog Agent"));
  EXPECT_EQ(agent->GetTypeName(), TString("Eventlog"));
  EXPECT_EQ(agent->GetFlags(), 9u);
  EXPECT_EQ(agent->GetAlarmDelay(), 60u);
  EXPECT_EQ(agent->GetAlarmGeneration(), 1u);

  TPropertyRecord form;
  form.AddValue("txtSOURCE", "Disk");
  form.AddValue("cmbLog", "2");
  form.AddValue("cmbType", "3");
  form.AddValue("txtEventID", "-1");
  form.AddValue("txtMachine", "host9");
  form.AddValue("txtInclude", "disk,full");
  form.AddValue("chkErrorText", "1");
  form.AddValue("chkIgnoreError", "1");
  form.AddValue("txtWinUser", "");
  form.AddValue("txtWinPass", "");
  TString error;
  ASSERT_TRUE(agent->ParsePropertiesPage(form, error, false)) << error.Str();
  ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true)) << error.Str();
  EXPECT_EQ(agent->GetSource(), TString("Disk"));
  EXPECT_EQ(agent->GetLogName(), TString("Application"));
  EXPECT_EQ(agent->GetEventType(), 4u);
  EXPECT_EQ(agent->GetEventId(), -1);
  EXPECT_EQ(agent->GetComputer(), TString("host9"));
  EXPECT_EQ(agent->GetInclude(), TString("disk,full"));
  EXPECT_TRUE(agent->GetShowText());
  EXPECT_TRUE(agent->GetIgnoreError());

  static const struct {
    const char* id;
    uint32_t text;
  } kBadIds[] = {{"", TEventLogPlugin::kEmptyIdText}, {"12a", TEventLogPlugin::kBadIdText}};
  for (const auto& c : kBadIds) {
    SCOPED_TRACE(c.id);
    TPropertyRecord bad;
    bad.AddValue("txtSOURCE", "");
    bad.AddValue("cmbLog", "1");
    bad.AddValue("cmbType", "1");
    bad.AddValue("txtEventID", c.id);
    bad.AddValue("txtMachine", "");
    EXPECT_FALSE(agent->ParsePropertiesPage(bad, error, false));
    EXPECT_EQ(error, Text(c.text));
  }

  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  std::vector<std::string> fields;
  for (int i = 0; i < group.GetDescriptorCount(); ++i) {
    fields.push_back(group.GetDescriptor(i).GetFieldName().Str());
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"txtSOURCE", "txtMachine", "txtEventID",
                                              "txtInclude", "txtExclude", "cmbType",
                                              "chkErrorText", "cmbLog", "txtCustomLog",
                                              "chkIgnoreError", "txtWinUser", "txtWinPass"}));
  for (int i = 0; i < group.GetDescriptorCount(); ++i) {
    EXPECT_NE(group.GetDescriptor(i).GetName(), TString(TLanguage::kNotFound)) << fields[i];
  }
}

}  // namespace
}  // namespace ov
