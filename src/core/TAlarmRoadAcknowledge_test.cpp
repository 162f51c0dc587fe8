#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TAlarmRoadFixture.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;
constexpr uint32_t kMailAndSms = TAlarmRoad::kAcknowledgeMail | TAlarmRoad::kAcknowledgeSms;

class TAlarmRoadAcknowledgeTest : public TAlarmRoadFixture {
 protected:
  TAlarmRoadAcknowledgeTest() {
    m_alice = AddOperator("alice", "a@x", "111", "pg-a");
    m_bob = AddOperator("bob", "b@x; b2@x", "222", "pg-b");
    m_carol = AddOperator("carol", "", "333", "");
    m_group = AddGroup("ops", {m_alice, m_bob, m_carol});
  }

  // The notices as the web thread sends them: objects lock and agent lock held.
  void Dispatch(const char* user, uint32_t channels) {
    TReadGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    TWriteGuard agent(m_agent->GetLock());
    ASSERT_TRUE(agent.Lock(TTavrixCore::kLockTimeoutMs));
    Road().DispatchMessage(*m_object, *m_agent, "seen, on it", user, channels);
  }

  uint32_t m_alice = 0, m_bob = 0, m_carol = 0, m_group = 0;
};

TEST_F(TAlarmRoadAcknowledgeTest, NoticesGoToTheOthers) {
  const std::string subject = " | OVT - Acknowledge alarm - host1 - agent1 | seen, on it";
  static const struct {
    const char* name;
    bool ackGroup;     // the agent's acknowledge group, else the object's group
    bool objectGroup;
    const char* user;
    uint32_t channels;
    int expectedJobs;
  } kCases[] = {
      {"acknowledge group, mail and SMS, by alice", true, false, "alice", kMailAndSms, 3},
      {"object group when the agent has none", false, true, "alice", kMailAndSms, 3},
      {"no group at all: nothing", false, false, "alice", kMailAndSms, 0},
      {"unknown user: everybody", true, false, "mallory", TAlarmRoad::kAcknowledgeMail, 2},
      {"PageGate only", true, false, "bob", TAlarmRoad::kAcknowledgePageGate, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_recorder.Clear();
    m_agent->SetAcknowledgeGroupId(c.ackGroup ? m_group : 0);
    m_object->SetOperatorGroupId(c.objectGroup ? m_group : 0);
    Dispatch(c.user, c.channels);
    EXPECT_EQ(static_cast<int>(Jobs().size()), c.expectedJobs);
    EXPECT_TRUE(Calls("log ").empty());
  }
  // The first case in full: bob gets a mail and an SMS, carol (no mail) an SMS; the log group
  // is the object's (0 there).
  m_recorder.Clear();
  m_agent->SetAcknowledgeGroupId(m_group);
  m_object->SetOperatorGroupId(0);
  Dispatch("alice", kMailAndSms);
  EXPECT_EQ(Jobs(),
            (Lines{"opmail 0 to [bob: b@x, b2@x]" + subject, "sms 0 to [bob: 222] | seen, on it",
                   "sms 0 to [carol: 333] | seen, on it"}));
  m_recorder.Clear();
  Dispatch("bob", TAlarmRoad::kAcknowledgePageGate);
  EXPECT_EQ(Jobs(), Lines{"pagegate 0  to [alice: pg-a] | seen, on it"});
}

TEST_F(TAlarmRoadAcknowledgeTest, LockTimeOutSendsNothing) {
  m_agent->SetAcknowledgeGroupId(m_group);
  // The operators lock is busy (here: held by this very thread, which the lock refuses at
  // once instead of letting the test wait out its time-out).
  TWriteGuard operators(m_core->GetModel().GetOperatorStore().GetOperatorLock());
  ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
  Dispatch("alice", kMailAndSms);
  EXPECT_EQ(Jobs(),
            Lines{"log 0: Failed to access all required locks, DispatchMessage failed"});
}

TEST_F(TAlarmRoadAcknowledgeTest, AcknowledgeEndsTheAlarmAndTellsTheGroup) {
  m_object->SetOperatorGroupId(m_group);
  AddList({{1, TAlarmAction::kWindowsCommand, "p1"}});
  m_clock.Set(1700000000);
  Outcome(TTavrixPlugin::kStatusAlarm);
  Outcome(TTavrixPlugin::kStatusAlarm);
  m_recorder.Clear();

  TString error;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Road().AcknowledgeAlarm(m_object->GetId(), m_agent->GetId(), "bob", "ok, mine",
                                      TAlarmRoad::kAcknowledgeMail, error));
  // No lock is ever waited out on the way (each would take 9 s).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_FALSE(m_agent->IsActive());
  EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusOk);
  EXPECT_EQ(m_agent->GetFailures(), 0u);
  EXPECT_EQ(m_agent->GetAlarmCount(), 0u);
  EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
  EXPECT_EQ(m_agent->GetAlarmState().GetLastAlarmTime(), 0u);
  EXPECT_EQ(Jobs(),
            (Lines{"log " + std::to_string(m_group) +
                       ": Alarm for agent agent1 acknowledged by user bob",
                   "opmail " + std::to_string(m_group) +
                       " to [alice: a@x] | OVT - Acknowledge alarm - host1 - agent1 | ok, mine"}));
  EXPECT_TRUE(m_core->AreSettingsChanged());
  EXPECT_FALSE(Road().AcknowledgeAlarm(m_object->GetId(), 999, "bob", "x", 1, error));
  EXPECT_EQ(error.Str(), "Agent has been deleted");
  EXPECT_FALSE(Road().AcknowledgeAlarm(999999, m_agent->GetId(), "bob", "x", 1, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

TEST_F(TAlarmRoadAcknowledgeTest, AcknowledgeFormText) {
  TWriteGuard agent(m_agent->GetLock());
  ASSERT_TRUE(agent.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(Road().BuildAcknowledgeText(*m_agent, "alice").Str(),
            "Operator: alice has acknowledged alarm for Agent: agent1 on Object: host1 "
            "(10.0.0.5)\n\n");
}

}  // namespace
}  // namespace ov
