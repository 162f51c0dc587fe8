#include "core/TLogFanOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TSemaphoreGuard.h"
#include "testing/TFakeClock.h"
#include "testing/TFakeLogDestinations.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kStart = 1700000000;

class TLogFanOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    m_log.AttachEventLog(&m_fakes);
    m_log.AttachOdbcLog(&m_fakes);
    m_log.AttachSyslog(&m_fakes);
  }

  void AllOn() {
    m_log.SetEventLogOn(true);
    m_log.SetOdbcLogOn(true);
    m_log.SetSysLogOn(true);
  }

  std::vector<std::string> RecentMessages() {
    std::vector<std::string> messages;
    TSemaphoreGuard lock(m_log.GetXmlLog().GetLock());
    for (const auto& entry : m_log.GetXmlLog().GetRecentEntries()) {
      messages.push_back(entry->m_message.Str());
    }
    return messages;
  }

  static TLogFanOut::TAgentSource Router() {
    TLogFanOut::TAgentSource source;
    source.networkName = "LAN";
    source.objectName = "router";
    source.objectAddress = "10.0.0.1";
    source.agentName = "ping";
    source.objectId = 5;
    source.agentId = 6;
    source.operatorGroupId = 3;
    return source;
  }

  TTempDir m_dir;
  TFakeClock m_clock{kStart};
  TFakeLogDestinations m_fakes;
  TLogFanOut m_log{TString(m_dir.File("logs")), m_clock};
};

TEST_F(TLogFanOutTest, DefaultsWriteOnlyTheFile) {
  EXPECT_TRUE(m_log.IsFileLogOn());
  EXPECT_FALSE(m_log.IsEventLogOn());
  EXPECT_FALSE(m_log.IsOdbcLogOn());
  EXPECT_FALSE(m_log.IsSysLogOn());
  m_log.LogSystemMessage("Started", 0);
  EXPECT_EQ(RecentMessages(), std::vector<std::string>{"Started"});
  EXPECT_TRUE(m_fakes.Calls().empty());
  m_log.Flush(true);
  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(m_log.GetXmlLog().Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00",
                                       nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(found.GetAt(0)->m_message, "Started");
}

TEST_F(TLogFanOutTest, MessagesReachEveryDestinationInOrder) {
  AllOn();
  m_log.LogSystemMessage("Started", 4);
  m_log.LogAgentMessage(Router(), "Agent failed");
  EXPECT_EQ(m_fakes.Calls(), (std::vector<std::string>{
                                 "event:system:Started",
                                 "odbc:2023/11/14 22:13:20|SYSTEM||Started",
                                 "syslog:system:Started",
                                 "event:agent:router (10.0.0.1)|ping|Agent failed",
                                 "odbc:2023/11/14 22:13:20|router (10.0.0.1)|ping|Agent failed",
                                 "syslog:agent:router - 10.0.0.1 - ping : Agent failed",
                             }));
  TSemaphoreGuard lock(m_log.GetXmlLog().GetLock());
  const auto& recent = m_log.GetXmlLog().GetRecentEntries();
  ASSERT_EQ(recent.GetCount(), 2);
  const TLogEntry& system = *recent.GetAt(0);
  EXPECT_EQ(system.m_kind, TLogEntry::kSystemMessage);
  EXPECT_EQ(system.m_operatorGroupId, 4);
  EXPECT_EQ(system.m_objectId, 0);
  EXPECT_TRUE(system.m_objectName.IsEmpty());
  const TLogEntry& agent = *recent.GetAt(1);
  EXPECT_EQ(agent.m_kind, TLogEntry::kAgentMessage);
  EXPECT_EQ(agent.m_networkName, "LAN");
  EXPECT_EQ(agent.m_objectName, "router");
  EXPECT_EQ(agent.m_objectAddress, "10.0.0.1");
  EXPECT_EQ(agent.m_agentName, "ping");
  EXPECT_EQ(agent.m_objectId, 5);
  EXPECT_EQ(agent.m_agentId, 6);
  EXPECT_EQ(agent.m_operatorGroupId, 3);
}

TEST_F(TLogFanOutTest, AFailingDestinationDoesNotStopTheOthers) {
  static const struct {
    bool eventThrows;
    bool odbcThrows;
    bool syslogThrows;
    bool plain;
  } kCases[] = {
      {false, true, false, false},
      {false, false, true, false},
      {true, true, true, false},
      {false, true, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.eventThrows << c.odbcThrows << c.syslogThrows << c.plain);
    AllOn();
    m_fakes.Clear();
    m_fakes.eventLogThrows = c.eventThrows;
    m_fakes.odbcThrows = c.odbcThrows;
    m_fakes.syslogThrows = c.syslogThrows;
    m_fakes.throwPlain = c.plain;
    m_log.LogSystemMessage("system line", 0);
    m_log.LogAgentMessage(Router(), "agent line");
    // Every destination was still called, in order, and the file got both lines, each
    // followed by what every failing destination threw.
    const std::vector<std::string> calls = m_fakes.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], "syslog:system:system line");
    EXPECT_EQ(calls[5], "syslog:agent:router - 10.0.0.1 - ping : agent line");
    const std::string what = c.plain ? "plain failure" : "failure text";
    std::vector<std::string> failures;
    if (c.eventThrows) failures.push_back("Exception caught in the event log: " + what);
    if (c.odbcThrows) failures.push_back("Exception caught in the ODBC log: " + what);
    if (c.syslogThrows) failures.push_back("Exception caught in the syslog client: " + what);
    std::vector<std::string> expected{"system line"};
    expected.insert(expected.end(), failures.begin(), failures.end());
    expected.push_back("agent line");
    expected.insert(expected.end(), failures.begin(), failures.end());
    const std::vector<std::string> recent = RecentMessages();
    ASSERT_GE(recent.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(recent.end() - static_cast<long>(expected.size()), recent.end()),
        expected);
  }
}

TEST_F(TLogFanOutTest, SwitchedOffOrAbsentDestinationsGetNothing) {
  m_log.SetFileLogOn(false);
  m_log.SetOdbcLogOn(true);
  m_log.LogSystemMessage("only odbc", 0);
  EXPECT_TRUE(RecentMessages().empty());
  EXPECT_EQ(m_fakes.Calls().size(), 1u);

  TLogFanOut bare(TString(m_dir.File("bare")), m_clock);  // nothing attached
  bare.SetEventLogOn(true);
  bare.SetOdbcLogOn(true);
  bare.SetSysLogOn(true);
  bare.StartLogTargets();
  bare.LogSystemMessage("file only", 0);
  bare.LogAgentMessage(Router(), "file only too");
  EXPECT_TRUE(bare.IsEventLogOn());  // left alone until the destination is built
  TSemaphoreGuard lock(bare.GetXmlLog().GetLock());
  EXPECT_EQ(bare.GetXmlLog().GetRecentEntries().GetCount(), 2);
}

TEST_F(TLogFanOutTest, StartLogTargetsSwitchesAFailingDestinationOff) {
  static const struct {
    bool plain;
    const char* eventMessage;
    const char* odbcFailure;
    const char* odbcMessage;
  } kCases[] = {
      {false, "Cannot not start event log. failure text",
       "Exception caught in the ODBC log: failure text", "Cannot not start ODBC log. failure text"},
      {true, "Cannot not start event log.", "Exception caught in the ODBC log: plain failure",
       "Cannot not start ODBC log."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.plain);
    TLogFanOut log(TString(m_dir.File(c.plain ? "plain" : "texception")), m_clock);
    TFakeLogDestinations fakes;
    log.AttachEventLog(&fakes);
    log.AttachOdbcLog(&fakes);
    log.SetEventLogOn(true);
    log.SetOdbcLogOn(true);
    fakes.eventLogThrows = true;
    fakes.odbcThrows = true;
    fakes.throwPlain = c.plain;
    log.StartLogTargets();
    EXPECT_FALSE(log.IsEventLogOn());
    EXPECT_FALSE(log.IsOdbcLogOn());
    // The event-log failure is logged before the ODBC table is prepared, so it is offered to
    // the ODBC destination too, which fails on it: that failure goes to the file log.
    EXPECT_EQ(fakes.Calls(), (std::vector<std::string>{
                                 "event:register",
                                 std::string("odbc:2023/11/14 22:13:20|SYSTEM||") + c.eventMessage,
                                 "odbc:create"}));
    TSemaphoreGuard lock(log.GetXmlLog().GetLock());
    const auto& recent = log.GetXmlLog().GetRecentEntries();
    ASSERT_EQ(recent.GetCount(), 3);
    EXPECT_EQ(recent.GetAt(0)->m_message, c.eventMessage);
    EXPECT_EQ(recent.GetAt(1)->m_message, c.odbcFailure);
    EXPECT_EQ(recent.GetAt(2)->m_message, c.odbcMessage);
  }
  // Destinations that start keep their switches.
  m_log.SetEventLogOn(true);
  m_log.SetOdbcLogOn(true);
  m_log.StartLogTargets();
  EXPECT_TRUE(m_log.IsEventLogOn());
  EXPECT_TRUE(m_log.IsOdbcLogOn());
}

TEST_F(TLogFanOutTest, RecentEntriesByOperatorGroupAndKind) {
  m_log.LogSystemMessage("system, no group", 0);
  m_log.LogSystemMessage("system, group 3", 3);
  m_log.LogAgentMessage(Router(), "agent, group 3");
  TLogFanOut::TAgentSource other = Router();
  other.operatorGroupId = 9;
  m_log.LogAgentMessage(other, "agent, group 9");

  static const std::vector<int32_t> kGroups3And4 = {3, 4};
  static const std::vector<int32_t> kNoGroups;
  static const struct {
    int32_t operatorId;
    const std::vector<int32_t>* groups;
    int32_t kind;
    std::vector<std::string> expected;
  } kCases[] = {
      {0,
       &kNoGroups,
       0,
       {"system, no group", "system, group 3", "agent, group 3", "agent, group 9"}},
      {0, &kNoGroups, 1, {"system, no group", "system, group 3"}},
      {0, &kNoGroups, 2, {"agent, group 3", "agent, group 9"}},
      {7, &kGroups3And4, 0, {"system, group 3", "agent, group 3"}},
      {7, &kGroups3And4, 2, {"agent, group 3"}},
      {7, &kNoGroups, 0, {}},  // an operator in no group sees nothing
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.operatorId << " kind " << c.kind);
    TXmlSystemLog::TEntryList list;
    ASSERT_TRUE(m_log.CopyRecentEntries(&list, c.operatorId, *c.groups, c.kind));
    std::vector<std::string> messages;
    for (const auto& entry : list) messages.push_back(entry->m_message.Str());
    EXPECT_EQ(messages, c.expected);
  }
}

TEST_F(TLogFanOutTest, RecentEntriesGiveUpWhenALockIsHeld) {
  m_log.LogSystemMessage("line", 0);
  m_log.SetLockTimeout(std::chrono::milliseconds(20));
  TXmlSystemLog::TEntryList list;
  {
    ASSERT_TRUE(m_log.GetSemaphore().Acquire(std::chrono::milliseconds(0)));
    EXPECT_FALSE(m_log.CopyRecentEntries(&list, 0, {}, 0));
    m_log.GetSemaphore().Release();
  }
  {
    TSemaphoreGuard lock(m_log.GetXmlLog().GetLock());
    auto result =
        std::async(std::launch::async, [&] { return m_log.CopyRecentEntries(&list, 0, {}, 0); });
    EXPECT_FALSE(result.get());
  }
  EXPECT_EQ(list.GetCount(), 0);
  // Both were released: the semaphore is free again.
  EXPECT_TRUE(m_log.CopyRecentEntries(&list, 0, {}, 0));
  EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(TLogFanOutTest, LoggingWaitsForTheSemaphore) {
  m_log.GetSemaphore().Acquire();
  auto logged = std::async(std::launch::async, [&] { m_log.LogSystemMessage("waited", 0); });
  EXPECT_EQ(logged.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  m_log.GetSemaphore().Release();
  logged.get();
  EXPECT_EQ(RecentMessages(), std::vector<std::string>{"waited"});
}

TEST_F(TLogFanOutTest, ConcurrentLoggersKeepEveryLine) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        m_log.LogSystemMessage(("t" + std::to_string(t) + " " + std::to_string(i)).c_str(), 0);
        if (i % 10 == 0) m_log.Flush(true);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  m_log.Flush(true);
  TXmlSystemLog::TEntryList found;
  ASSERT_TRUE(m_log.GetXmlLog().Search(&found, "2023-11-14 00:00:00", "2023-11-15 00:00:00",
                                       nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(found.GetCount(), 200);
}

}  // namespace
}  // namespace ov
