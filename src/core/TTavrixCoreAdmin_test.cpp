#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "core/TTestRoad.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TWriteGuard.h"
#include "platform/ComputerName.h"
#include "testing/TRecordingJobBuilder.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class TTavrixCoreAdminTest : public TTestRoadFixture {
 protected:
  TTavrixCoreAdminTest() : m_jobs(m_recorder) { m_factory.jobBuilder = &m_jobs; }

  void WriteInitFile(const std::string& text) {
    std::ofstream(m_root.File("init.cfg")) << text;
    MakeCore();
  }

  TRecordingJobBuilder m_jobs;
};

TEST_F(TTavrixCoreAdminTest, WeeklyReportOnlyAfterMoreThanAWeek) {
  WriteInitFile("service_provider_report=1\nservice_provider_recipient=sp@example.org\n");
  m_core->GetProgramSettings().SetServiceProviderName("Acme");
  m_core->GetProgramSettings().SetServiceProviderContact("Jo");
  // A stored time of 0: the first tick sends at once.
  m_core->GetProgramSettings().SetLastServiceProviderReport(0);
  m_core->ServiceProviderReport();
  ASSERT_EQ(Calls("opmail ").size(), 1u);
  std::string computer;
  ASSERT_FALSE(platform::GetComputerName(computer));
  const std::string mail = Calls("opmail ")[0];
  EXPECT_EQ(mail.substr(0, mail.find(" | Stats")),
            "opmail 0 to [OVT - Service provider report: sp@example.org] | Orvanta - Weekly "
            "report");
  EXPECT_NE(mail.find("Stats for this installation (" + computer + ")\nName Acme\n"
                      "Contact person Jo\nObjects 0\nAgents 0\nOperators "),
            std::string::npos);
  EXPECT_NE(mail.find("End of transmission *blip*\n"), std::string::npos);
  EXPECT_EQ(m_core->GetProgramSettings().GetLastServiceProviderReport(), m_clock.Now());

  m_clock.Advance(TTavrixCore::kServiceProviderReportInterval);
  m_core->ServiceProviderReport();
  EXPECT_EQ(Calls("opmail ").size(), 1u);
  m_clock.Advance(1);
  m_core->Tick();
  EXPECT_EQ(Calls("opmail ").size(), 2u);
}

TEST_F(TTavrixCoreAdminTest, WeeklyReportNeedsTheSwitchAndARecipient) {
  m_core->GetProgramSettings().SetLastServiceProviderReport(0);
  m_core->ServiceProviderReport();
  EXPECT_TRUE(Calls("opmail ").empty());
  EXPECT_EQ(m_core->GetProgramSettings().GetLastServiceProviderReport(), 0);

  WriteInitFile("service_provider_report=on\n");
  m_core->GetProgramSettings().SetLastServiceProviderReport(0);
  m_core->ServiceProviderReport();
  m_core->ServiceProviderReport();
  EXPECT_TRUE(Calls("opmail ").empty());
  EXPECT_EQ(Calls("log 0: Service provider"),
            (Lines{"log 0: Service provider report not sent, no recipient set in init.cfg"}));
}

TEST_F(TTavrixCoreAdminTest, MailGoesToEverySystemAdministrator) {
  {
    TWriteGuard operators(m_core->GetModel().GetOperatorStore().GetOperatorLock());
    ASSERT_TRUE(operators.Lock(0));
    static const struct {
      const char* name;
      uint32_t rights;
      const char* email;
    } kOperators[] = {
        {"root", TOperator::kRightSysadmin, "a@x.org;b@x.org"},
        {"viewer", 0, "v@x.org"},
        {"boss", TOperator::kRightSysadmin | 1, "c@x.org, d@x.org"},
    };
    for (const auto& o : kOperators) {
      TRefPtr<TOperator> op(new TOperator());
      op->SetUserName(o.name);
      op->SetRights(o.rights);
      op->SetEmail(o.email);
      ASSERT_TRUE(m_core->GetModel().GetOperatorStore().AddOperator(op.Get()));
    }
  }
  m_core->MailSystemAdministrators("Orvanta - Low disk space alert", "disk");
  EXPECT_EQ(Calls("opmail "),
            (Lines{"opmail 0 to [root: a@x.org, b@x.org] [boss: c@x.org, d@x.org] | Orvanta - "
                   "Low disk space alert | disk"}));
}

TEST_F(TTavrixCoreAdminTest, AdminShutdownSavesFlushesLogsAndStops) {
  m_core->AdminShutdown(true);
  EXPECT_TRUE(std::filesystem::exists(m_root.File("settings.kvd")));
  EXPECT_EQ(Calls("statistics thread: force"), (Lines{"statistics thread: force flush"}));
  EXPECT_EQ(Calls("log 0: System administrator"),
            (Lines{"log 0: System administrator initiated shutdown"}));
  std::ifstream log(m_root.File("logs/systemlog.xml"));
  const std::string written((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(written.find("System administrator initiated shutdown"), std::string::npos);
  EXPECT_EQ(Calls("service: stop"), (Lines{"service: stop requested"}));
}


TEST_F(TTavrixCoreAdminTest, SwitchesLogThenSetTheirFlag) {
  static const struct {
    void (TTavrixCore::*operation)();
    bool (TTavrixCore::*flag)() const;
    bool expected;
    const char* message;
  } kCases[] = {
      {&TTavrixCore::DisableTesting, &TTavrixCore::IsTestingDisabled, true,
       "System administrator has disabled all testing"},
      {&TTavrixCore::DisableTesting, &TTavrixCore::IsTestingDisabled, true,
       "System administrator has disabled all testing"},
      {&TTavrixCore::EnableTesting, &TTavrixCore::IsTestingDisabled, false,
       "System administrator has enabled all testing"},
      {&TTavrixCore::DisableActions, &TTavrixCore::AreActionsDisabled, true,
       "System administrator has disabled all actions"},
      {&TTavrixCore::EnableActions, &TTavrixCore::AreActionsDisabled, false,
       "System administrator has enabled all actions"},
      {&TTavrixCore::DisableStatistics, &TTavrixCore::IsStatisticsDisabled, true,
       "System administrator disabled statistical data storage"},
      {&TTavrixCore::EnableStatistics, &TTavrixCore::IsStatisticsDisabled, false,
       "System administrator enabled statistical data storage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    m_recorder.Clear();
    TTavrixCore& core = *m_core;
    (core.*c.operation)();
    EXPECT_EQ((core.*c.flag)(), c.expected);
    EXPECT_EQ(Calls("log "), (Lines{std::string("log 0: ") + c.message}));
  }
}

TEST_F(TTavrixCoreAdminTest, FlushStatisticsNowAsksTheStatisticsThread) {
  m_core->FlushStatisticsNow();
  EXPECT_EQ(Calls("statistics thread: force"), (Lines{"statistics thread: force flush"}));
}

TEST_F(TTavrixCoreAdminTest, RemoveDuplicateStringsKeepsFirstOccurrences) {
  static const struct {
    std::vector<std::string> in;
    std::vector<std::string> out;
  } kCases[] = {
      {{"a", "b", "a", "c", "b"}, {"a", "b", "c"}},
      {{}, {}},
      {{"x", "x", "x"}, {"x"}},
      {{"A", "a"}, {"A", "a"}},
  };
  for (const auto& c : kCases) {
    TPtrArray<TString> strings;
    for (const std::string& s : c.in) strings.Add(TString(s));
    TTavrixCore::RemoveDuplicateStrings(strings);
    std::vector<std::string> out;
    for (const TString& s : strings) out.push_back(s.Str());
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(TTavrixCoreAdminTest, AlarmGenerationIsTheAgentsWithoutATree) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(3, 7);
  EXPECT_EQ(m_core->GetTestRoad().GetAlarmGeneration(*agent), 7u);
}

TEST_F(TTavrixCoreAdminTest, DueRule) {
  constexpr int64_t kZero = INT64_MIN;  // last test time 0
  constexpr int64_t kOne = INT64_MAX;   // last test time 1
  static const struct {
    const char* name;
    int64_t lastTestAgo;  // seconds before now
    uint32_t failures;
    bool directAlarm;
    bool due;
  } kCases[] = {
      {"never scheduled", kZero, 0, false, false},
      {"immediate test asked for", kOne, 0, false, true},
      {"exactly the interval", 60, 0, false, false},
      {"one second over", 61, 0, false, true},
      {"four failures of five use the interval", 61, 4, false, true},
      {"in alarm the delay replaces the interval", 61, 5, false, false},
      {"in alarm exactly the delay", 600, 5, false, false},
      {"in alarm after the delay", 601, 5, false, true},
      {"a direct-alarm agent keeps its interval", 61, 5, true, true},
      {"first test put off into the future", -19, 0, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(1, 5);
    // The markers are never subtracted: INT64_MIN would overflow.
    uint32_t last = 0;
    if (c.lastTestAgo == kOne) {
      last = 1;
    } else if (c.lastTestAgo != kZero) {
      last = static_cast<uint32_t>(m_clock.Now() - c.lastTestAgo);
    }
    agent->SetLastTestTime(last);
    agent->SetTestInterval(60);
    agent->GetAlarmState().SetAlarmDelay(600);
    agent->GetAlarmState().SetFailures(c.failures);
    agent->SetDirectAlarm(c.directAlarm);
    EXPECT_EQ(m_core->GetTestRoad().IsAgentDue(*agent), c.due);
  }
}

}  // namespace
}  // namespace ov
