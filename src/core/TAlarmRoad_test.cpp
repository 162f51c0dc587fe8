#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "testing/TAlarmRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class TAlarmRoadTest : public TAlarmRoadFixture {};

// The command names of the queued command jobs, in order.
Lines CommandNames(const Lines& calls) {
  Lines names;
  for (const std::string& call : calls) {
    // "command <group> <name> ..."
    const size_t first = call.find(' ');
    const size_t second = call.find(' ', first + 1);
    const size_t third = call.find(' ', second + 1);
    names.push_back(call.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                       : third - second - 1));
  }
  return names;
}

TEST_F(TAlarmRoadTest, EscalationThroughTheListPositions) {
  using A = TAlarmRoadFixture::TActionSpec;
  static const struct {
    const char* name;
    std::vector<A> actions;
    bool hasList;
    int alarmTests;
    Lines expected;
    uint32_t levelAfter;
    int missingListMessages;
  } kCases[] = {
      {"positions 1, 2, 3 over five alarm tests",
       {{1, TAlarmAction::kWindowsCommand, "p1"},
        {2, TAlarmAction::kWindowsCommand, "p2"},
        {3, TAlarmAction::kWindowsCommand, "p3"}},
       true, 5, {"p1", "p2", "p3"}, 6, 0},
      {"a list reset at 3 repeats the escalation",
       {{1, TAlarmAction::kWindowsCommand, "p1"},
        {2, TAlarmAction::kWindowsCommand, "p2"},
        {3, TAlarmAction::kWindowsCommand, "p3"},
        {3, TAlarmAction::kListReset, ""}},
       true, 6, {"p1", "p2", "p3", "p1", "p2", "p3"}, 1, 0},
      {"two actions at one position run together in list order",
       {{1, TAlarmAction::kWindowsCommand, "a"},
        {1, TAlarmAction::kWindowsCommand, "b"},
        {2, TAlarmAction::kWindowsCommand, "c"}},
       true, 2, {"a", "b", "c"}, 3, 0},
      {"a position without actions still moves on",
       {{2, TAlarmAction::kWindowsCommand, "p2"}}, true, 3, {"p2"}, 4, 0},
      {"no list at all: a message every time, the level stays", {}, false, 3, {}, 1, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetModel();
    if (c.hasList) AddList(c.actions);
    for (int i = 0; i < c.alarmTests; ++i) Outcome(TTavrixPlugin::kStatusAlarm);
    EXPECT_EQ(CommandNames(Calls("command ")), c.expected);
    EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), c.levelAfter);
    EXPECT_EQ(m_agent->GetAlarmCount(), static_cast<uint32_t>(c.alarmTests));
    EXPECT_EQ(static_cast<int>(Calls("log 0: Could not find any actionlist for object host1").size()),
              c.missingListMessages);
  }
}

TEST_F(TAlarmRoadTest, ListChoiceAgentThenObjectThenDefault) {
  const auto first = AddList({{1, TAlarmAction::kWindowsCommand, "default"}});
  const auto objects = AddList({{1, TAlarmAction::kWindowsCommand, "object"}});
  const auto own = AddList({{1, TAlarmAction::kWindowsCommand, "agent"}});
  static const struct {
    const char* name;
    int agentList;   // index into the lists, -1: none, 9: a deleted id
    int objectList;  // the same
    const char* expected;
  } kCases[] = {
      {"the agent's own list", 2, 1, "agent"},
      {"the object's list when the agent has none", -1, 1, "object"},
      {"a deleted agent list counts as none", 9, 1, "object"},
      {"the default list last", -1, 9, "default"},
  };
  const TRefPtr<TAlarmActionList> lists[] = {first, objects, own};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_recorder.Clear();
    const auto id = [&](int index) -> uint32_t {
      return index < 0 ? 0 : index == 9 ? 4711 : lists[index]->GetId();
    };
    m_agent->SetAlarmListId(id(c.agentList));
    m_object->SetActionListId(id(c.objectList));
    m_agent->GetAlarmState().ResetAlarmLevel();
    Outcome(TTavrixPlugin::kStatusAlarm);
    EXPECT_EQ(CommandNames(Calls("command ")), Lines{c.expected});
  }
}

TEST_F(TAlarmRoadTest, RecoveryRunsTheRestartListAndStartsOver) {
  const auto alarms = AddList({{1, TAlarmAction::kWindowsCommand, "alarm1"},
                               {2, TAlarmAction::kWindowsCommand, "alarm2"}});
  const auto restart = AddList({{5, TAlarmAction::kWindowsCommand, "restart-a"},
                                {6, TAlarmAction::kListReset, ""},
                                {9, TAlarmAction::kWindowsCommand, "restart-b"}});
  m_agent->SetAlarmListId(alarms->GetId());
  m_agent->SetRestartListId(restart->GetId());
  m_agent->GetAlarmState().SetFailures(5);

  Outcome(TTavrixPlugin::kStatusAlarm);
  Outcome(TTavrixPlugin::kStatusAlarm);
  // The test thread turns Alarm into Failed on the first good test; recovery completes it.
  Outcome(TTavrixPlugin::kStatusFailed);
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusOk);
  EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
  EXPECT_EQ(m_agent->GetAlarmCount(), 0u);
  EXPECT_EQ(m_agent->GetFailures(), 0u);
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(CommandNames(Calls("command ")),
            (Lines{"alarm1", "alarm2", "restart-a", "restart-b", "alarm1"}));
  EXPECT_EQ(AgentMessages(), (Lines{"Agent ok"}));
}

TEST_F(TAlarmRoadTest, RecoveryWithoutRestartListOnlyLogs) {
  Outcome(TTavrixPlugin::kStatusAlarm);
  m_recorder.Clear();
  Outcome(TTavrixPlugin::kStatusFailed);
  EXPECT_TRUE(Calls("command ").empty());
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusOk);
  EXPECT_EQ(AgentMessages(), (Lines{"Agent ok"}));
}

TEST_F(TAlarmRoadTest, EnteringAlarmLogsTheLatestErrorOnlyWhenThereIsOne) {
  AddList({{1, TAlarmAction::kWindowsCommand, "p1"}});
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_TRUE(AgentMessages().empty());
  EXPECT_EQ(Calls("command ").size(), 1u);

  Outcome(TTavrixPlugin::kStatusFailed);  // recovery
  {
    TWriteGuard lock(m_agent->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    m_agent->AddError("old error");
    m_agent->AddError("Connection refused");
  }
  ClearLog();
  Outcome(TTavrixPlugin::kStatusAlarm);
  Outcome(TTavrixPlugin::kStatusAlarm);  // no lines while the alarm lasts
  EXPECT_EQ(AgentMessages(), (Lines{"Agent entered alarm state", "Connection refused"}));
  EXPECT_EQ(m_agent->GetAlarmState().GetLastAlarmTime(), static_cast<uint32_t>(m_clock.Now()));
}

TEST_F(TAlarmRoadTest, OkAfterFailedClearsTheCounts) {
  m_agent->GetAlarmState().SetFailures(3);
  m_agent->GetAlarmState().RaiseAlarmLevel();
  m_agent->SetStatus(TTavrixPlugin::kStatusFailed);
  Outcome(TTavrixPlugin::kStatusOk);
  EXPECT_EQ(m_agent->GetFailures(), 0u);
  EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
}

TEST_F(TAlarmRoadTest, InactiveAgentGetsNoAlarmHandling) {
  AddList({{1, TAlarmAction::kWindowsCommand, "p1"}});
  m_agent->SetActive(false);
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_TRUE(Calls("command ").empty());
  EXPECT_EQ(m_agent->GetAlarmCount(), 0u);
  EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
}

TEST_F(TAlarmRoadTest, DisabledActionsQueueNothingWhileTheLevelMovesOn) {
  AddList({{1, TAlarmAction::kWindowsCommand, "p1"}, {2, TAlarmAction::kSendMail, ""}});
  m_core->DisableActions();
  m_recorder.Clear();
  Outcome(TTavrixPlugin::kStatusAlarm);
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_TRUE(Calls("command ").empty());
  EXPECT_TRUE(Calls("mail ").empty());
  EXPECT_TRUE(Calls("log ").empty());
  EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 3u);
}

// The whole road on real test threads: the agent fails, reaches its alarm generation, the
// first position's action is queued; a good test brings the restart action and Ok.
TEST_F(TAlarmRoadTest, TestThreadsDriveTheAlarmRoad) {
  const auto alarms = AddList({{1, TAlarmAction::kWindowsCommand, "alarm"}});
  const auto restart = AddList({{1, TAlarmAction::kWindowsCommand, "restart"}});
  m_agent->SetAlarmListId(alarms->GetId());
  m_agent->SetRestartListId(restart->GetId());
  m_agent->GetAlarmState().SetAlarmGeneration(2);
  m_agent->Script({false, false, true});
  ASSERT_TRUE(RunTest(*m_agent));
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusFailed);
  ASSERT_TRUE(RunTest(*m_agent));
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  ASSERT_TRUE(RunTest(*m_agent));
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusOk);
  EXPECT_EQ(CommandNames(Calls("command ")), (Lines{"alarm", "restart"}));
  const Lines messages = AgentMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Agent entered alarm state");
  EXPECT_EQ(messages[2], "Agent ok");
}

}  // namespace
}  // namespace ov
