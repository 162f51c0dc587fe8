#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/CTestThread.h"
#include "core/IScheduler.h"
#include "core/TAgentDueTimes.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TTestRoadFixture.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

class TTestRoadTest : public TTestRoadFixture {};

TEST_F(TTestRoadTest, SixtySecondIntervalIsTestedSixtyOneToSixtySixSecondsLater) {
  // Whatever the phase of the 5-s ticks against the end of the last test.
  for (int phase = 0; phase < 5; ++phase) {
    SCOPED_TRACE(testing::Message() << "phase " << phase);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(static_cast<uint32_t>(100 + phase));
    agent->SetTestInterval(60);
    AddObject({agent.Get()});
    const int64_t ended = m_clock.Now();
    m_clock.Advance(phase);
    int64_t startedAt = 0;
    for (int tick = 0; tick < 20 && startedAt == 0; ++tick) {
      TickAndWait({agent.Get()});
      if (TestCount(*agent) == 1) startedAt = m_clock.Now();
      m_clock.Advance(5);
    }
    EXPECT_GE(startedAt - ended, 61);
    EXPECT_LE(startedAt - ended, 66);
    EXPECT_EQ(agent->GetLastTestTime(), static_cast<uint32_t>(startedAt));
  }
}

TEST_F(TTestRoadTest, AlarmDelayReplacesTheIntervalWhileInAlarm) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(5, 1);
  agent->SetTestInterval(60);
  agent->GetAlarmState().SetAlarmDelay(600);
  agent->Script({false, false});
  AddObject({agent.Get()});
  m_clock.Advance(61);
  TickAndWait({agent.Get()});
  ASSERT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  m_clock.Advance(120);
  TickAndWait({agent.Get()});
  EXPECT_EQ(TestCount(*agent), 1u);
  m_clock.Advance(481);
  TickAndWait({agent.Get()});
  EXPECT_EQ(TestCount(*agent), 2u);
}

TEST_F(TTestRoadTest, LastTestTimeZeroIsNeverDueAndOneAtTheNextTick) {
  TRefPtr<TScriptedTestPlugin> never = MakeAgent(1);
  TRefPtr<TScriptedTestPlugin> now = MakeAgent(2);
  AddObject({never.Get(), now.Get()});
  {
    TWriteGuard lock(never->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    never->SetLastTestTime(0);
  }
  {
    TWriteGuard lock(now->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    now->RequestImmediateTest();
  }
  for (int i = 0; i < 3; ++i) {
    TickAndWait({never.Get(), now.Get()});
    m_clock.Advance(1000);
  }
  EXPECT_EQ(TestCount(*never), 0u);
  EXPECT_GE(TestCount(*now), 1u);
}

TEST_F(TTestRoadTest, InactiveNetworkIsSkippedAndMissingNetworkTested) {
  static const struct {
    int networkActive;  // 1 active, 0 inactive, -1 no such network
    uint32_t tests;
  } kCases[] = {{1, 1}, {0, 0}, {-1, 1}};
  uint32_t id = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.networkActive);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(++id);
    AddObject({agent.Get()}, c.networkActive);
    m_clock.Advance(61);
    TickAndWait({agent.Get()});
    EXPECT_EQ(TestCount(*agent), c.tests);
  }
}

TEST_F(TTestRoadTest, PassLeavesOutTreeManualAndInactiveAgentsAndInactiveObjects) {
  TRefPtr<TScriptedTestPlugin> plain = MakeAgent(1);
  TRefPtr<TScriptedTestPlugin> tree = MakeAgent(2);
  TRefPtr<TScriptedTestPlugin> manual = MakeAgent(3);
  TRefPtr<TScriptedTestPlugin> inactive = MakeAgent(4);
  TRefPtr<TScriptedTestPlugin> inInactiveObject = MakeAgent(5);
  tree->SetInDependencyTree(true);
  manual->SetManualTest(true);
  inactive->SetActive(false);
  AddObject({plain.Get(), tree.Get(), manual.Get(), inactive.Get()});
  AddObject({inInactiveObject.Get()})->SetActive(false);
  m_clock.Advance(61);
  TickAndWait({plain.Get()});
  EXPECT_EQ(TestCount(*plain), 1u);
  EXPECT_EQ(TestCount(*tree), 0u);
  EXPECT_EQ(TestCount(*manual), 0u);
  EXPECT_EQ(TestCount(*inactive), 0u);
  EXPECT_EQ(TestCount(*inInactiveObject), 0u);
  // A scheduled event still tests the manual agent at once.
  const uint32_t objectId = static_cast<TTavrixObject*>(manual->GetOwner())->GetId();
  EXPECT_TRUE(m_core->GetTestRoad().TriggerAgentTest(objectId, 3));
  ASSERT_TRUE(WaitIdle(*manual));
  EXPECT_EQ(TestCount(*manual), 1u);
  EXPECT_FALSE(m_core->GetTestRoad().TriggerAgentTest(objectId, 4));
  EXPECT_FALSE(m_core->GetTestRoad().TriggerAgentTest(objectId, 77));
  EXPECT_FALSE(m_core->GetTestRoad().TriggerAgentTest(424242, 3));
}

TEST_F(TTestRoadTest, ADayOldTestIsReplacedAndTheOldThreadWritesNothingBack) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(1, 1);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  agent->SetGate(gate);
  AddObject({agent.Get()});
  m_clock.Advance(61);
  m_core->Tick();
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  {
    // The hung test will pass; the one that replaces it fails.
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    agent->SetGate(nullptr);
    agent->Script({false});
  }
  // Not yet a day: nothing new.
  m_clock.Advance(CTestThread::kHungSeconds - 1);
  m_core->Tick();
  EXPECT_EQ(m_core->GetTestRoad().GetAbandonedThreadCount(), 0);
  m_clock.Advance(1);
  TickAndWait({agent.Get()});
  EXPECT_EQ(m_core->GetTestRoad().GetAbandonedThreadCount(), 1);
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  const uint32_t testedAt = agent->GetLastTestTime();

  gate->Open();
  ASSERT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(agent->GetFailures(), 1u);
  EXPECT_EQ(agent->GetLastTestTime(), testedAt);
  EXPECT_EQ(TestCount(*agent), 1u);
}

// The stop ends a test stalled in a wait of the platform (a peer that never answers) at once,
// not at its time-out, and the test counts as neither Ok nor failed.
TEST_F(TTestRoadTest, TheStopEndsAStalledTestWithoutAnOutcome) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(1, 1);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  agent->SetGate(gate);  // open: it only counts the test's arrival
  agent->ScriptStall();
  AddObject({agent.Get()});
  m_clock.Advance(61);
  m_core->Tick();
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  const uint32_t status = agent->GetStatus();
  const uint32_t testedAt = agent->GetLastTestTime();
  // Without the stop of its waits this would wait the hour out.
  m_core->Shutdown();
  EXPECT_EQ(agent->GetStatus(), status);
  EXPECT_EQ(agent->GetFailures(), 0u);
  EXPECT_EQ(agent->GetLastTestTime(), testedAt);
  EXPECT_EQ(TestCount(*agent), 0u);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

// Run by the thread-sanitizer pass too: ticks, tests, triggered tests and switches at once.
// The page thread takes one step per tick, during the tick, and every test started then runs
// to its end before the clock moves on, so what happens does not depend on the speed of the
// machine.
TEST_F(TTestRoadTest, TwoHundredAgentsOverAThousandTicks) {
  constexpr int kObjects = 20;
  constexpr int kAgentsPerObject = 10;
  constexpr int kTicks = 1000;
  // Testing is switched off at step 0 of each round and on again at step 40 (mostly off, so
  // the sanitizer builds do not spend minutes making threads).
  constexpr int kRound = 50;
  constexpr int kEnabledAt = 40;
  std::vector<TRefPtr<TScriptedTestPlugin>> agents;
  std::vector<TRefPtr<TTavrixObject>> objects;
  for (int o = 0; o < kObjects; ++o) {
    std::vector<TTavrixPlugin*> own;
    for (int a = 0; a < kAgentsPerObject; ++a) {
      const uint32_t id = static_cast<uint32_t>(1 + o * kAgentsPerObject + a);
      TRefPtr<TScriptedTestPlugin> agent = MakeAgent(id, 1 + id % 5);
      agent->SetTestInterval(20 + id % 30);
      agent->GetAlarmState().SetAlarmDelay(60);
      for (int i = 0; i < 40; ++i) agent->Script({(id + i) % 3 != 0});
      agents.push_back(agent);
      own.push_back(agent.Get());
    }
    objects.push_back(AddObject(own));
  }
  std::barrier<> step(2);
  // A web page meanwhile: triggered tests and the testing switch.
  std::thread pages([&] {
    for (int i = 0; i < kTicks; ++i) {
      step.arrive_and_wait();
      m_core->GetTestRoad().TriggerAgentTest(objects[i % kObjects]->GetId(),
                               static_cast<uint32_t>(1 + i % (kObjects * kAgentsPerObject)));
      if (i % kRound == 0) m_core->DisableTesting();
      if (i % kRound == kEnabledAt) m_core->EnableTesting();
      step.arrive_and_wait();
    }
  });
  bool idle = true;
  for (int tick = 0; tick < kTicks; ++tick) {
    m_clock.Advance(5);
    step.arrive_and_wait();
    m_core->Tick();
    step.arrive_and_wait();
    for (const TRefPtr<TScriptedTestPlugin>& agent : agents) idle = WaitIdle(*agent) && idle;
  }
  pages.join();
  ASSERT_TRUE(idle);
  // Testing is off from step 1 to 39 of each round and surely on from step 41. An agent not
  // tested at step 40 (as the switch goes on) was last tested at step 0 or before, more than
  // the longest wait (the 60-s alarm delay) earlier, so it is due and tested at step 41, by the
  // tick or by a triggered test: every agent is tested in each round.
  for (const TRefPtr<TScriptedTestPlugin>& agent : agents) {
    SCOPED_TRACE(testing::Message() << "agent " << agent->GetId());
    EXPECT_GE(TestCount(*agent), static_cast<uint32_t>(kTicks / kRound));
  }
}

// Ticks, triggered tests, activity and testing switches from several threads at once: every
// test still ends and writes back, and no agent is left with a test running (the thread
// sanitizer watches the rest).
TEST_F(TTestRoadTest, TicksTriggersAndSwitchesAtOnce) {
  std::vector<TRefPtr<TScriptedTestPlugin>> agents;
  std::vector<TTavrixPlugin*> raw;
  for (uint32_t id = 1; id <= 8; ++id) {
    agents.push_back(MakeAgent(id));
    agents.back()->SetTestInterval(1);
    raw.push_back(agents.back().Get());
  }
  TRefPtr<TTavrixObject> object = AddObject(raw);
  const uint32_t objectId = object->GetId();
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      m_clock.Advance(2);
      m_core->Tick();
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      m_core->GetTestRoad().TriggerAgentTest(objectId, raw[static_cast<size_t>(i) % raw.size()]->GetId());
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      TTavrixPlugin& agent = *raw[static_cast<size_t>(i * 3) % raw.size()];
      TWriteGuard lock(agent.GetLock());
      if (lock.Lock(TTavrixCore::kLockTimeoutMs)) agent.SetActive(i % 2 == 0);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds / 10; ++i) {
      if (i % 2 == 0) {
        m_core->DisableTesting();
      } else {
        m_core->EnableTesting();
      }
    }
  });
  for (std::thread& thread : threads) thread.join();
  uint32_t tests = 0;
  for (TTavrixPlugin* agent : raw) {
    ASSERT_TRUE(WaitIdle(*agent));
    tests += TestCount(*agent);
  }
  EXPECT_GT(tests, 0u);
  EXPECT_TRUE(WaitUntil([this] { return m_core->GetRegisteredThreadCount() == 0; }, kWait));
}

// The pass reads each agent's due time from the manager's packed array without locks, so the
// array must follow every change of the agent's own state; the object's switches stay with the
// object and keep its agents out of the pass while their entries stand.
TEST_F(TTestRoadTest, DueTimesFollowEveryChangeAndDecideThePass) {
  using Change = std::function<void(TTavrixCore&, TTavrixObject&, TTavrixPlugin&)>;
  // Under the agent's write lock, as the pages, the scheduler and the test threads change it.
  auto locked = [](std::function<void(TTavrixPlugin&)> change) {
    return [change](TTavrixCore&, TTavrixObject&, TTavrixPlugin& agent) {
      TWriteGuard lock(agent.GetLock());
      ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
      change(agent);
    };
  };
  static const int64_t kNever = TAgentDueTimes::kNever;
  const struct {
    const char* name;
    Change change;
    int advance;  // seconds on the clock before the tick
    bool inArray;
    bool tested;
  } kCases[] = {
      {"nothing", [](TTavrixCore&, TTavrixObject&, TTavrixPlugin&) {}, 61, true, true},
      {"nothing yet", [](TTavrixCore&, TTavrixObject&, TTavrixPlugin&) {}, 60, true, false},
      {"interval shortened", locked([](TTavrixPlugin& a) { a.SetTestInterval(10); }), 11, true,
       true},
      {"interval lengthened", locked([](TTavrixPlugin& a) { a.SetTestInterval(600); }), 61, true,
       false},
      {"trigger", locked([](TTavrixPlugin& a) { a.RequestImmediateTest(); }), 0, true, true},
      {"switched off", locked([](TTavrixPlugin& a) {
         a.SetActive(false);
         a.RequestImmediateTest();
       }),
       0, true, false},
      {"switched off and on", locked([](TTavrixPlugin& a) {
         a.SetActive(false);
         a.SetActive(true);
         a.RequestImmediateTest();
       }),
       0, true, true},
      {"manual test", locked([](TTavrixPlugin& a) { a.SetManualTest(true); }), 61, true, false},
      {"in a tree", locked([](TTavrixPlugin& a) { a.SetInDependencyTree(true); }), 61, true,
       false},
      // Members written directly (alarm state, a form's copy) reach the array at the release.
      {"alarm delay while in alarm", locked([](TTavrixPlugin& a) {
         a.GetAlarmState().SetAlarmDelay(30);
         a.GetAlarmState().SetFailures(a.GetAlarmGeneration());
       }),
       31, true, true},
      {"settings copied in", locked([](TTavrixPlugin& a) {
         TScriptedTestPlugin edited;
         edited.CopyFrom(a);
         edited.SetTestInterval(10);
         a.CopyFrom(edited);
       }),
       11, true, true},
      // Changed without the agent's lock, while the settings are checked on loading: the
      // change itself brings the entry up to date.
      {"scheduled test events take it",
       [this](TTavrixCore& core, TTavrixObject& o, TTavrixPlugin& a) {
         m_factory.scheduledEvents = {{IScheduler::kTriggerAgentTest, std::to_string(o.GetId()),
                                       std::to_string(a.GetId())}};
         core.GetModel().ValidateScheduledTests();
         m_factory.scheduledEvents.clear();
         EXPECT_TRUE(a.IsManualTest());
       },
       61, true, false},
      {"object in maintenance",
       [](TTavrixCore&, TTavrixObject& o, TTavrixPlugin&) { o.SetInMaintenance(true); }, 61, true,
       false},
      {"object switched off",
       [](TTavrixCore&, TTavrixObject& o, TTavrixPlugin&) { o.SetActive(false); }, 61, true,
       false},
      {"agent removed",
       [](TTavrixCore& core, TTavrixObject& o, TTavrixPlugin& a) {
         ASSERT_TRUE(core.GetModel().RemoveAgent(o.GetId(), a.GetId()));
       },
       61, false, false},
  };
  uint32_t id = 1000;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(++id);
    agent->SetTestInterval(60);
    TRefPtr<TTavrixObject> object = AddObject({agent.Get()});
    TAgentDueTimes& times = *m_core->GetAgentDueTimes();
    const int before = times.GetCount();
    EXPECT_EQ(times.Get(*agent), m_clock.Now() + 61);
    c.change(*m_core, *object, *agent);
    {
      TReadGuard lock(agent->GetLock());
      ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
      EXPECT_EQ(times.Get(*agent), c.inArray ? agent->GetNextPassTime() : kNever);
      EXPECT_EQ(times.GetCount(), c.inArray ? before : before - 1);
    }
    m_clock.Advance(c.advance);
    TickAndWait({agent.Get()});
    EXPECT_EQ(TestCount(*agent), c.tested ? 1u : 0u);
    TReadGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    // A test's write-back moves the entry on to the next due time.
    EXPECT_EQ(times.Get(*agent), c.inArray ? agent->GetNextPassTime() : kNever);
    if (c.tested) {
      EXPECT_EQ(times.Get(*agent), m_clock.Now() + agent->GetCurrentInterval() + 1);
    }
  }
}

TEST_F(TTestRoadTest, AnAddedAgentTakesAFreedEntryAndTheRemovedOneNoLongerWritesIt) {
  TRefPtr<TScriptedTestPlugin> removed = MakeAgent(1);
  TRefPtr<TTavrixObject> object = AddObject({removed.Get()});
  TAgentDueTimes& times = *m_core->GetAgentDueTimes();
  ASSERT_TRUE(m_core->GetModel().RemoveAgent(object->GetId(), removed->GetId()));
  TRefPtr<TScriptedTestPlugin> added = MakeAgent(2);
  added->SetTestInterval(600);
  ASSERT_TRUE(m_core->GetModel().GetObjectStore().TestObject(object.Get(), added.Get()));
  EXPECT_EQ(times.GetCount(), 1);
  const int64_t addedDue = added->GetNextPassTime();
  EXPECT_EQ(times.Get(*added), addedDue);
  // The removed agent, still referenced (a test of it may run), changes and triggers itself.
  {
    TWriteGuard lock(removed->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    removed->RequestImmediateTest();
  }
  EXPECT_EQ(times.Get(*removed), TAgentDueTimes::kNever);
  EXPECT_EQ(times.Get(*added), addedDue);
  TickAndWait({removed.Get(), added.Get()});
  EXPECT_EQ(TestCount(*removed), 0u);
  EXPECT_EQ(TestCount(*added), 0u);
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

// The connects made ahead may hold most descriptors, leaving the rest (an eighth, at least
// 1,024) to everything else, and never more than half of a small allowance.
TEST(TTestRoadLimitTest, ConnectsAheadLeaveAReserveOfDescriptors) {
  static const struct {
    int descriptors;
    int limit;
  } kCases[] = {
      {16, 16}, {1024, 512}, {2048, 1024}, {4096, 3072}, {20000, 17500}, {524288, 458752},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.descriptors);
    EXPECT_EQ(TTestRoad::AheadLimitFor(c.descriptors), c.limit);
  }
}

}  // namespace
}  // namespace ov
