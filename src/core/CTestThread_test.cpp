#include "core/CTestThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TTestRoadFixture.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

class CTestThreadTest : public TTestRoadFixture {
 protected:
  // A test started as the tick starts one, with its object and its finished event.
  struct TStarted {
    CTestThread* thread = nullptr;
    std::shared_ptr<platform::Event> finished;
  };
  TStarted Start(TTavrixPlugin& agent) {
    TWriteGuard lock(agent.GetLock());
    if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return {};
    CTestThread* thread = m_core->GetTestRoad().CreateTestThread(agent);
    if (thread == nullptr) return {};
    TStarted started{thread, thread->GetFinishedEvent()};
    if (thread->Resume() != 0) return {};
    return started;
  }
  // Until every worker that ran a test has let go of it and waits for the next.
  bool WorkersIdle() {
    TTestWorkers& workers = m_core->GetTestRoad().GetTestWorkers();
    return WaitUntil([&workers] { return workers.GetIdleCount() == workers.GetThreadCount(); },
                     kWait);
  }
};

TEST_F(CTestThreadTest, CountsFailuresAgainstTheAlarmGeneration) {
  static const struct {
    uint32_t generation;
    std::vector<bool> results;
    std::vector<uint32_t> statuses;  // after each test
  } kCases[] = {
      {5,
       {false, false, false, false, false, false, true, true},
       {2, 2, 2, 2, 3, 3, 1, 1}},
      {1, {false, true, true}, {3, 1, 1}},
      {3, {false, true, false, false, false}, {2, 1, 2, 2, 3}},
  };
  uint32_t id = 100;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(++id, c.generation);
    for (bool result : c.results) agent->Script({result});
    uint32_t failures = 0;
    for (size_t i = 0; i < c.results.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "test " << i);
      const uint32_t before = agent->GetStatus();
      m_clock.Advance(60);
      ASSERT_TRUE(RunTest(*agent));
      failures = c.results[i] ? 0 : failures + 1;
      EXPECT_EQ(agent->GetStatus(), c.statuses[i]);
      EXPECT_EQ(agent->GetFailures(), failures);
      EXPECT_EQ(agent->GetTestCount(), i + 1);
      EXPECT_EQ(agent->GetLastTestTime(), static_cast<uint32_t>(m_clock.Now()));
      EXPECT_EQ(agent->GetTestThread(), nullptr);
      // One copy, given back after each test, serves every agent of the class.
      EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
      const std::string state = "state " + std::to_string(id) + ": ";
      EXPECT_EQ(Calls(state).back(),
                state + std::to_string(before) + " -> " + std::to_string(c.statuses[i]));
    }
  }
}

// A test whose kind waits between two steps (a transfer on curl's multi interface) holds no
// worker while it waits, and goes on when the wait ends: on a worker again, or on the same
// thread when the wait ended before its step returned.
TEST_F(CTestThreadTest, ATestWaitingBetweenStepsHoldsNoWorker) {
  static const struct {
    const char* name;
    bool endedAtOnce;
    bool passes;
  } kCases[] = {
      {"wait ends later, test fails", false, false},
      {"wait ends later, test passes", false, true},
      {"wait ended before the step returned", true, false},
  };
  uint32_t id = 300;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(++id, 1);
    auto waits = std::make_shared<TScriptedTestPlugin::TWaits>();
    agent->ScriptWait(waits, c.endedAtOnce);
    agent->Script({c.passes});
    m_clock.Advance(60);
    TStarted started = Start(*agent);
    ASSERT_NE(started.thread, nullptr);
    if (!c.endedAtOnce) {
      ASSERT_TRUE(waits->WaitForCount(1, kWait));
      // Its worker let go of it: the test is nobody's thread's while it waits.
      ASSERT_TRUE(WorkersIdle());
      EXPECT_FALSE(started.finished->IsSet());
      {
        TReadGuard lock(agent->GetLock());
        ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
        EXPECT_EQ(agent->GetTestCount(), 0u);
        EXPECT_NE(agent->GetTestThread(), nullptr);
      }
      waits->EndAll();
    }
    ASSERT_TRUE(started.finished->Wait(kWait));
    ASSERT_TRUE(WaitIdle(*agent));
    EXPECT_EQ(agent->GetTestCount(), 1u);
    EXPECT_EQ(agent->GetStatus(), c.passes ? TTavrixPlugin::kStatusOk : TTavrixPlugin::kStatusAlarm);
    EXPECT_EQ(agent->GetResultText(), c.passes ? "Scripted success" : "Scripted failure 1");
    EXPECT_EQ(agent->GetLastTestTime(), static_cast<uint32_t>(m_clock.Now()));
  }
}

TEST_F(CTestThreadTest, StoresStatusAndTestTimeSamples) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(7, 2);
  agent->Script({false, false, true});
  const std::string now = std::to_string(m_clock.Now());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunTest(*agent));
  // The fake clock stands still, so a passed test took 0 s. A failure below the generation
  // stores no status sample.
  std::vector<std::string> stores;
  for (const std::string& call : Calls("series 7/")) {
    if (call.find(": store ") != std::string::npos) stores.push_back(call);
  }
  EXPECT_EQ(stores, (Lines{
                                    "series 7/2: store " + now + " 1",  // attached
                                    "series 7/3: store " + now + " -10000",
                                    "series 7/2: store " + now + " 3",
                                    "series 7/3: store " + now + " -10000",
                                    "series 7/2: store " + now + " 1",
                                    "series 7/3: store " + now + " 0",
                                }));
}

TEST_F(CTestThreadTest, WritesTheCopysErrorLogAndStatusHistoryBack) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(8, 2);
  agent->Script({false, false, true});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunTest(*agent));
  ASSERT_EQ(agent->GetErrorLogCount(), 2);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(), "Scripted failure 1");
  EXPECT_EQ(agent->GetErrorLogEntry(1)->GetMessage(), "Scripted failure 2");
  EXPECT_EQ(agent->GetResultText(), "Scripted success");
  ASSERT_EQ(agent->GetStatusHistoryCount(), 2);
  EXPECT_EQ(agent->GetStatusHistoryEntry(0)->GetMessage(), "Scripted failure 2");
  EXPECT_EQ(agent->GetStatusHistoryEntry(1)->GetMessage(), "Agent ok");
}

TEST_F(CTestThreadTest, ProbeTestEntersNoErrorAndRaisesNoAlarm) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(9, 1);
  agent->Script({false});
  ASSERT_TRUE(RunTest(*agent, false));
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_TRUE(Calls("state ").empty());
}

TEST_F(CTestThreadTest, ExceptionInTheTestIsAFailedTestAndFreesTheAgent) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(10, 5);
  agent->ScriptThrow();
  ASSERT_TRUE(RunTest(*agent));
  // What was caught is logged first, then the agent's message.
  EXPECT_EQ(Calls("log "), (Lines{"log 0: Exception caught in an agent's test: Scripted exception",
                                  "log 0: Agent exception not handled agent10"}));
  EXPECT_EQ(Calls("series 10/3:").back(),
            "series 10/3: store " + std::to_string(m_clock.Now()) + " -10000");
  EXPECT_EQ(agent->GetTestThread(), nullptr);
  EXPECT_TRUE(Calls("state ").empty());
  // The agent is free for its next test, which (nothing having been written back) meets the
  // same script.
  ASSERT_TRUE(RunTest(*agent));
  EXPECT_EQ(Calls("log ").size(), 4u);
}

// The starter holds the agent's lock when it hands the test over, so the working copy is
// made then: the test runs at once, however long the starter keeps the lock, and only its
// write-back waits for the lock.
TEST_F(CTestThreadTest, TestRunsWhileItsStarterHoldsTheLockAndWritesBackAfter) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(11, 1);
  agent->Script({false});
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  agent->SetGate(gate);
  std::shared_ptr<platform::Event> finished;
  {
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    CTestThread* thread = m_core->GetTestRoad().CreateTestThread(*agent);
    ASSERT_NE(thread, nullptr);
    finished = thread->GetFinishedEvent();
    ASSERT_EQ(thread->Resume(), 0);
    // The copy was made at the hand-over and is the test's until it ends.
    EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 0);
    ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
    // Nothing is written back while the lock is held.
    EXPECT_FALSE(finished->IsSet());
    EXPECT_EQ(agent->GetTestCount(), 0u);
    EXPECT_EQ(agent->GetTestThread(), static_cast<void*>(thread));
  }
  ASSERT_TRUE(finished->Wait(kWait));
  EXPECT_EQ(agent->GetTestCount(), 1u);
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(agent->GetTestThread(), nullptr);
  EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  EXPECT_EQ(Calls("log 0: Failed"), Lines{});
}

// A test that cannot be handed over leaves the agent as it was: no test thread, and the
// working copy it had taken kept again.
TEST_F(CTestThreadTest, TestNotHandedOverGivesTheCopyBack) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(14);
  ASSERT_TRUE(RunTest(*agent));
  ASSERT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  m_core->GetTestRoad().GetTestWorkers().Stop();
  TWriteGuard lock(agent->GetLock());
  ASSERT_TRUE(lock.Lock(0));
  EXPECT_EQ(m_core->GetTestRoad().StartTestThread(*agent), nullptr);
  EXPECT_EQ(agent->GetTestThread(), nullptr);
  EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  EXPECT_EQ(agent->GetTestCount(), 1u);
}

TEST_F(CTestThreadTest, AbandonedTestWritesNothingBackAndKeepsItsOwnCopy) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(12, 1);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  agent->SetGate(gate);
  // The hung test will pass once it returns.
  std::shared_ptr<platform::Event> hung = StartTest(*agent);
  ASSERT_NE(hung, nullptr);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));

  // The replacement runs on a copy of its own, with the agent as it is now, and fails.
  {
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    m_core->GetTestRoad().AbandonTestThread(*agent);
    EXPECT_EQ(agent->GetTestThread(), nullptr);
    agent->SetGate(nullptr);
    agent->Script({false});
  }
  EXPECT_EQ(m_core->GetTestRoad().GetAbandonedThreadCount(), 1);
  m_clock.Advance(100);
  ASSERT_TRUE(RunTest(*agent));
  // The replacement's copy is kept; the hung test still has its own.
  EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  const uint32_t testedAt = agent->GetLastTestTime();

  gate->Open();
  ASSERT_TRUE(hung->Wait(kWait));
  ASSERT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
  m_clock.Advance(100);
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(agent->GetFailures(), 1u);
  EXPECT_EQ(agent->GetTestCount(), 1u);
  EXPECT_EQ(agent->GetLastTestTime(), testedAt);
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetResultText(), "Scripted failure 1");
  // The given-up test's copy went with it, not to the kept ones.
  EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  EXPECT_EQ(Calls("state 12:"), (Lines{"state 12: 1 -> 3"}));
  // Only the replacement's alarm step (the agent has no object and there is no list).
  EXPECT_EQ(Calls("log "), Lines{"log 0: Could not find any actionlist for object "});
}

// A finished test's object serves the agent's next test. One that was given up never does,
// as its thread may still be running it, and its return leaves the kept one in place.
TEST_F(CTestThreadTest, TheNextTestReusesTheObjectButNeverAnAbandonedOne) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(15, 1);
  agent->Script({true});
  const TStarted first = Start(*agent);
  ASSERT_NE(first.thread, nullptr);
  ASSERT_TRUE(first.finished->Wait(kWait));
  ASSERT_TRUE(WorkersIdle());

  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  agent->SetGate(gate);
  const TStarted hung = Start(*agent);
  ASSERT_NE(hung.thread, nullptr);
  EXPECT_EQ(hung.thread, first.thread);
  // The waiter of the first test still holds its event: it stays set, the new test has its own.
  EXPECT_TRUE(first.finished->IsSet());
  EXPECT_NE(hung.finished, first.finished);
  EXPECT_FALSE(hung.finished->IsSet());
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  {
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    m_core->GetTestRoad().AbandonTestThread(*agent);
    agent->SetGate(nullptr);
    agent->Script({false, true});
  }

  // The replacement cannot have the hung test's object: it gets a new one, which it keeps.
  const TStarted replacement = Start(*agent);
  ASSERT_NE(replacement.thread, nullptr);
  EXPECT_NE(replacement.thread, hung.thread);
  ASSERT_TRUE(replacement.finished->Wait(kWait));
  // Its worker parks once the object is kept; the hung test keeps the other busy.
  ASSERT_TRUE(WaitUntil(
      [this] { return m_core->GetTestRoad().GetTestWorkers().GetIdleCount() == 1; }, kWait));
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusAlarm);

  gate->Open();
  ASSERT_TRUE(hung.finished->Wait(kWait));
  ASSERT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
  ASSERT_TRUE(WorkersIdle());
  // The replacement's object is the one kept; the abandoned test wrote nothing back.
  const TStarted next = Start(*agent);
  ASSERT_NE(next.thread, nullptr);
  EXPECT_EQ(next.thread, replacement.thread);
  ASSERT_TRUE(next.finished->Wait(kWait));
  EXPECT_EQ(agent->GetTestCount(), 3u);
  EXPECT_EQ(agent->GetStatus(), TTavrixPlugin::kStatusOk);
  EXPECT_EQ(Calls("state 15:"),
            (Lines{"state 15: 1 -> 1", "state 15: 1 -> 3", "state 15: 3 -> 1"}));
}

// A kept object holds no registration: the manager's wait for its threads ends with the test.
TEST_F(CTestThreadTest, AKeptObjectHoldsNoRegistration) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(16);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TStarted test = Start(*agent);
    ASSERT_NE(test.thread, nullptr);
    ASSERT_TRUE(m_core->WaitForRegisteredThreads(kWait));
    EXPECT_TRUE(test.finished->IsSet());
  }
  EXPECT_EQ(agent->GetTestCount(), 3u);
}

// The working copy is kept between tests, but a setting changed between two tests is what
// the second one runs with; and the same copy serving another agent next runs with that
// agent's settings, nothing of the first one's.
TEST_F(CTestThreadTest, ASettingChangedBetweenTestsIsSeenByTheNextTest) {
  static const struct {
    const char* setting;
    std::function<void(TTavrixPlugin&)> change;
    std::function<std::string(const TTavrixPlugin&)> read;
    std::string changed;
  } kCases[] = {
      {"port", [](TTavrixPlugin& a) { a.SetPort(8443); },
       [](const TTavrixPlugin& a) { return std::to_string(a.GetPort()); }, "8443"},
      {"name", [](TTavrixPlugin& a) { a.SetName("renamed agent"); },
       [](const TTavrixPlugin& a) { return std::string(a.GetName().CStr()); }, "renamed agent"},
      {"user name", [](TTavrixPlugin& a) { a.SetUserName("operator"); },
       [](const TTavrixPlugin& a) { return std::string(a.GetUserName().CStr()); }, "operator"},
      {"interval", [](TTavrixPlugin& a) { a.SetTestInterval(300); },
       [](const TTavrixPlugin& a) { return std::to_string(a.GetTestInterval()); }, "300"},
      {"alarm text", [](TTavrixPlugin& a) { a.SetAlarmMessage("down again"); },
       [](const TTavrixPlugin& a) { return std::string(a.GetAlarmMessage().CStr()); },
       "down again"},
      {"alarm generation", [](TTavrixPlugin& a) { a.GetAlarmState().SetAlarmGeneration(9); },
       [](const TTavrixPlugin& a) { return std::to_string(a.GetAlarmGeneration()); }, "9"},
  };
  // What the kept copy (the one the last test ran on) holds.
  auto readKept = [this](const TTavrixPlugin& agent, const auto& read) {
    std::unique_ptr<TTavrixPlugin> copy = m_core->GetTestRoad().GetWorkingCopies().Take(agent);
    const std::string value = read(*copy);
    m_core->GetTestRoad().GetWorkingCopies().Give(std::move(copy));
    return value;
  };
  uint32_t id = 200;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting);
    TRefPtr<TScriptedTestPlugin> agent = MakeAgent(++id);
    ASSERT_TRUE(RunTest(*agent));
    ASSERT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
    ASSERT_NE(readKept(*agent, c.read), c.changed);
    {
      TWriteGuard lock(agent->GetLock());
      ASSERT_TRUE(lock.Lock(0));
      c.change(*agent);
    }
    ASSERT_TRUE(RunTest(*agent));
    // The copy the second test ran on, kept with its results.
    EXPECT_EQ(readKept(*agent, c.read), c.changed);
    EXPECT_EQ(agent->GetTestCount(), 2u);
    TRefPtr<TScriptedTestPlugin> other = MakeAgent(id + 1000);
    ASSERT_TRUE(RunTest(*other));
    EXPECT_EQ(readKept(*other, c.read), c.read(*other));
    EXPECT_NE(readKept(*other, c.read), c.changed);
    EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), 1);
  }
}

TEST_F(CTestThreadTest, NoTestThreadOnceTheShutdownHasBegun) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(13);
  m_core->Shutdown();
  TWriteGuard lock(agent->GetLock());
  ASSERT_TRUE(lock.Lock(0));
  EXPECT_EQ(m_core->GetTestRoad().StartTestThread(*agent), nullptr);
  EXPECT_EQ(agent->GetTestThread(), nullptr);
}

}  // namespace
}  // namespace ov
