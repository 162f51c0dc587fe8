#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class TTavrixCoreAdminTest : public TTestRoadFixture {};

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
    (m_core.get()->*c.operation)();
    EXPECT_EQ((m_core.get()->*c.flag)(), c.expected);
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
  EXPECT_EQ(m_core->GetAlarmGeneration(*agent), 7u);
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
    uint32_t last = static_cast<uint32_t>(m_clock.Now() - c.lastTestAgo);
    if (c.lastTestAgo == kZero) last = 0;
    if (c.lastTestAgo == kOne) last = 1;
    agent->SetLastTestTime(last);
    agent->SetTestInterval(60);
    agent->GetAlarmState().SetAlarmDelay(600);
    agent->GetAlarmState().SetFailures(c.failures);
    agent->SetDirectAlarm(c.directAlarm);
    EXPECT_EQ(m_core->IsAgentDue(*agent), c.due);
  }
}

}  // namespace
}  // namespace ov
