#include "core/TTestWorkers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "core/CTestThread.h"
#include "core/TTavrixPlugin.h"
#include "core/TTestRoad.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TWriteGuard.h"
#include "testing/TTestRoadFixture.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

class TTestWorkersTest : public TTestRoadFixture {
 protected:
  TTestWorkers& Workers() { return m_core->GetTestRoad().GetTestWorkers(); }
  // Until every thread that ran a test is idle again.
  bool AllIdle() {
    return WaitUntil([this] { return Workers().GetIdleCount() == Workers().GetThreadCount(); },
                     kWait);
  }
  // A test made as the test pass makes one, not yet handed over; null when none could be
  // made.
  CTestThread* Prepared(TTavrixPlugin& agent) {
    TWriteGuard lock(agent.GetLock());
    if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return nullptr;
    return m_core->GetTestRoad().CreateTestThread(agent);
  }
  // Agents with their prepared tests and the tests' finished events.
  struct TBatch {
    std::vector<TRefPtr<TScriptedTestPlugin>> agents;
    std::vector<CTestThread*> tests;
    std::vector<std::shared_ptr<platform::Event>> finished;
  };
  // `count` agents from `firstId` on, each with a test prepared; the gate (if any) holds the
  // first one's test.
  void AddTests(TBatch& batch, uint32_t firstId, int count,
                const std::shared_ptr<TScriptedTestPlugin::TGate>& gate = nullptr) {
    for (int i = 0; i < count; ++i) {
      batch.agents.push_back(MakeAgent(firstId + static_cast<uint32_t>(i)));
      if (i == 0 && gate) batch.agents.back()->SetGate(gate);
      CTestThread* test = Prepared(*batch.agents.back());
      ASSERT_NE(test, nullptr);
      batch.tests.push_back(test);
      batch.finished.push_back(test->GetFinishedEvent());
    }
  }
  static constexpr std::chrono::hours kNever{1};
  // Opens the gate however the test ends, so that no thread is left waiting at it.
  struct TOpenAtEnd {
    std::shared_ptr<TScriptedTestPlugin::TGate> gate;
    ~TOpenAtEnd() { gate->Open(); }
  };
};

TEST_F(TTestWorkersTest, AFinishedTestsThreadTakesTheNextTest) {
  TRefPtr<TScriptedTestPlugin> first = MakeAgent(1);
  TRefPtr<TScriptedTestPlugin> second = MakeAgent(2);
  first->Script({true, false});
  second->Script({true});
  ASSERT_TRUE(RunTest(*first));
  ASSERT_TRUE(AllIdle());
  ASSERT_TRUE(RunTest(*second));
  ASSERT_TRUE(AllIdle());
  ASSERT_TRUE(RunTest(*first));
  ASSERT_TRUE(AllIdle());
  EXPECT_EQ(Workers().GetStartedCount(), 1);
  EXPECT_EQ(Workers().GetThreadCount(), 1);
  EXPECT_EQ(first->GetTestCount(), 2u);
  EXPECT_EQ(first->GetStatus(), TTavrixPlugin::kStatusFailed);
  EXPECT_EQ(second->GetTestCount(), 1u);
}

TEST_F(TTestWorkersTest, AHungTestKeepsItsThreadWhileOtherTestsGoOn) {
  TRefPtr<TScriptedTestPlugin> hung = MakeAgent(3);
  TRefPtr<TScriptedTestPlugin> other = MakeAgent(4);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  hung->SetGate(gate);
  std::shared_ptr<platform::Event> hungFinished = StartTest(*hung);
  ASSERT_NE(hungFinished, nullptr);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(RunTest(*other));
    // Its thread parks again; only then is it sure to be the one the next test takes.
    ASSERT_TRUE(WaitUntil([this] { return Workers().GetIdleCount() == 1; }, kWait));
  }
  EXPECT_EQ(other->GetTestCount(), 3u);
  EXPECT_FALSE(hungFinished->IsSet());
  EXPECT_EQ(Workers().GetStartedCount(), 2);
  EXPECT_EQ(hung->GetTestCount(), 0u);
  gate->Open();
  ASSERT_TRUE(hungFinished->Wait(kWait));
  EXPECT_EQ(hung->GetTestCount(), 1u);
  ASSERT_TRUE(AllIdle());
  EXPECT_EQ(Workers().GetThreadCount(), 2);
}

TEST_F(TTestWorkersTest, AnAbandonedTestsThreadIsNotReused) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(5);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  agent->SetGate(gate);
  std::shared_ptr<platform::Event> hung = StartTest(*agent);
  ASSERT_NE(hung, nullptr);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  {
    TWriteGuard lock(agent->GetLock());
    ASSERT_TRUE(lock.Lock(0));
    m_core->GetTestRoad().AbandonTestThread(*agent);
    agent->SetGate(nullptr);
  }
  // The replacement needs a thread of its own.
  ASSERT_TRUE(RunTest(*agent));
  EXPECT_EQ(Workers().GetStartedCount(), 2);
  gate->Open();
  ASSERT_TRUE(hung->Wait(kWait));
  ASSERT_TRUE(m_core->GetTestRoad().WaitForAbandonedThreads(kWait));
  // The abandoned test's thread ends; the replacement's waits for the next test.
  ASSERT_TRUE(WaitUntil([this] { return Workers().GetThreadCount() == 1; }, kWait));
  ASSERT_TRUE(WaitUntil([this] { return Workers().GetIdleCount() == 1; }, kWait));
  ASSERT_TRUE(RunTest(*agent));
  EXPECT_EQ(Workers().GetStartedCount(), 2);
}

TEST_F(TTestWorkersTest, IdleThreadsAboveTheKeptNumberEnd) {
  Workers().SetIdleLimit(std::chrono::milliseconds(20));
  constexpr int kTests = TTestWorkers::kKeptIdle + 3;
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  std::vector<TRefPtr<TScriptedTestPlugin>> agents;
  std::vector<std::shared_ptr<platform::Event>> finished;
  for (int i = 0; i < kTests; ++i) {
    agents.push_back(MakeAgent(static_cast<uint32_t>(10 + i)));
    agents.back()->SetGate(gate);
    finished.push_back(StartTest(*agents.back()));
    ASSERT_NE(finished.back(), nullptr);
  }
  // All at once: each on a thread of its own.
  ASSERT_TRUE(gate->WaitForArrivals(kTests, kWait));
  EXPECT_EQ(Workers().GetThreadCount(), kTests);
  gate->Open();
  for (const auto& event : finished) {
    ASSERT_TRUE(event->Wait(kWait));
  }
  ASSERT_TRUE(WaitUntil(
      [this] { return Workers().GetThreadCount() == TTestWorkers::kKeptIdle; }, kWait));
  EXPECT_EQ(Workers().GetIdleCount(), TTestWorkers::kKeptIdle);
}

TEST_F(TTestWorkersTest, NoTestIsTakenAfterStop) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(30);
  ASSERT_TRUE(RunTest(*agent));
  ASSERT_TRUE(AllIdle());
  Workers().Stop();
  EXPECT_EQ(Workers().GetThreadCount(), 0);
  TWriteGuard lock(agent->GetLock());
  ASSERT_TRUE(lock.Lock(0));
  // The thread cannot start: the agent is left without a test thread.
  EXPECT_EQ(m_core->GetTestRoad().StartTestThread(*agent), nullptr);
  EXPECT_EQ(agent->GetTestThread(), nullptr);
}

// A test that returns with a lock still held would leave it held on a thread that runs
// further tests.
TEST_F(TTestWorkersTest, ATestThatLeavesALockHeldFailsLoudly) {
  TRefPtr<TScriptedTestPlugin> agent = MakeAgent(40, 1);
  agent->Script({true});
  auto leaked = std::make_shared<TReadWriteLock>();
  m_core->SetAgentStateObserver([leaked](TTavrixPlugin&, uint32_t) { leaked->ReadLock(0); });
#ifndef NDEBUG
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RunTest(*agent);
        WaitUntil([] { return false; }, kWait);
      },
      "A test returned holding 1 lock");
#else
  ASSERT_TRUE(RunTest(*agent));
  // Its thread is not reused.
  ASSERT_TRUE(WaitUntil([this] { return Workers().GetThreadCount() == 0; }, kWait));
#endif
}

// Handed over together to one awake thread: it runs them one after the other, no thread
// parks or starts in between, and the watch is never needed.
TEST_F(TTestWorkersTest, ABatchIsTakenByTheThreadsAwakeWithoutParking) {
  Workers().SetAwakeLimit(1);
  Workers().SetTakeLimit(kNever);
  TBatch batch;
  AddTests(batch, 50, 6);
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  for (const auto& event : batch.finished) {
    ASSERT_TRUE(event->Wait(kWait));
  }
  for (const auto& agent : batch.agents) {
    EXPECT_EQ(agent->GetTestCount(), 1u);
    EXPECT_EQ(agent->GetTestThread(), nullptr);
  }
  ASSERT_TRUE(AllIdle());
  EXPECT_EQ(Workers().GetStartedCount(), 1);
  EXPECT_EQ(Workers().GetQueuedCount(), 0);
}

// The only awake thread hangs on the first test: the queue stands still, so every test
// behind it gets a thread of its own and ends while the hung one still hangs.
TEST_F(TTestWorkersTest, TestsQueuedBehindAHungTestGetThreadsOfTheirOwn) {
  Workers().SetAwakeLimit(1);
  Workers().SetTakeLimit(std::chrono::milliseconds(1));
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TBatch batch;
  AddTests(batch, 60, 11, gate);
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  for (size_t i = 1; i < batch.finished.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(batch.finished[i]->Wait(kWait));
    EXPECT_EQ(batch.agents[i]->GetTestCount(), 1u);
  }
  EXPECT_FALSE(batch.finished[0]->IsSet());
  EXPECT_EQ(batch.agents[0]->GetTestCount(), 0u);
  EXPECT_EQ(Workers().GetQueuedCount(), 0);
  gate->Open();
  ASSERT_TRUE(batch.finished[0]->Wait(kWait));
  EXPECT_EQ(batch.agents[0]->GetTestCount(), 1u);
}

// Tests that wait on I/O hold their threads without using a processor. Half of a batch wait
// so (at a closed gate), interleaved with short ones, on two awake threads: every waiting
// test reaches its gate and every short one ends while the gate stays closed. Each stall at
// least doubles the threads on the queue, so the queue stands still a few times, never once
// per waiting test.
TEST_F(TTestWorkersTest, TestsWaitingOnIOHoldTheQueueUpOnlyAFewTimes) {
  constexpr int kWaiting = 50;
  Workers().SetAwakeLimit(2);
  // A bound above what the waiting tests hold (the machine's default may be below it).
  Workers().SetThreadLimit(2 * kWaiting);
  Workers().SetTakeLimit(TTestWorkers::kDefaultTakeLimit);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  // Opened however the test ends, so that no thread is left waiting at it.
  TOpenAtEnd openAtEnd{gate};
  TBatch batch;
  for (int i = 0; i < 2 * kWaiting; ++i) {
    batch.agents.push_back(MakeAgent(static_cast<uint32_t>(100 + i)));
    if (i % 2 == 0) batch.agents.back()->SetGate(gate);
    CTestThread* test = Prepared(*batch.agents.back());
    ASSERT_NE(test, nullptr);
    batch.tests.push_back(test);
    batch.finished.push_back(test->GetFinishedEvent());
  }
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  EXPECT_TRUE(gate->WaitForArrivals(kWaiting, kWait));
  for (size_t i = 1; i < batch.finished.size(); i += 2) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(batch.finished[i]->Wait(kWait));
    EXPECT_EQ(batch.agents[i]->GetTestCount(), 1u);
  }
  EXPECT_EQ(Workers().GetQueuedCount(), 0);
  // Doubling needs about log2(kWaiting) stalls; one thread per stall would need kWaiting.
  EXPECT_LT(Workers().GetStallCount(), kWaiting / 2);
  for (size_t i = 0; i < batch.finished.size(); i += 2) {
    EXPECT_FALSE(batch.finished[i]->IsSet());
  }
  gate->Open();
  for (size_t i = 0; i < batch.finished.size(); i += 2) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(batch.finished[i]->Wait(kWait));
    EXPECT_EQ(batch.agents[i]->GetTestCount(), 1u);
  }
}

// At the thread limit the rest of a batch waits in the queue, however long the running
// tests hang; the waiting ones run as threads come free.
TEST_F(TTestWorkersTest, TestsBeyondTheThreadLimitWaitTheirTurn) {
  Workers().SetThreadLimit(2);
  Workers().SetTakeLimit(std::chrono::milliseconds(1));
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TOpenAtEnd openAtEnd{gate};
  TBatch batch;
  for (int i = 0; i < 6; ++i) {
    batch.agents.push_back(MakeAgent(static_cast<uint32_t>(200 + i)));
    batch.agents.back()->SetGate(gate);
    CTestThread* test = Prepared(*batch.agents.back());
    ASSERT_NE(test, nullptr);
    batch.tests.push_back(test);
    batch.finished.push_back(test->GetFinishedEvent());
  }
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  ASSERT_TRUE(gate->WaitForArrivals(2, kWait));
  // Many take limits pass: the watch gives the queue no thread beyond the limit.
  ASSERT_FALSE(gate->WaitForArrivals(3, std::chrono::milliseconds(50)));
  EXPECT_EQ(Workers().GetQueuedCount(), 4);
  EXPECT_EQ(Workers().GetThreadCount(), 2);
  gate->Open();
  for (const auto& event : batch.finished) {
    ASSERT_TRUE(event->Wait(kWait));
  }
  EXPECT_EQ(Workers().GetPeakThreadCount(), 2);
  for (const auto& agent : batch.agents) EXPECT_EQ(agent->GetTestCount(), 1u);
}

// An outage: the agents whose last test failed hang (their hosts do not answer) and are
// handed over first. They hold at most half of the threads; the tests of answering hosts
// queued behind them run on the other half while the silent ones still hang.
TEST_F(TTestWorkersTest, TestsOfAnsweringHostsPassTheTestsOfSilentOnes) {
  constexpr int kSilent = 6;
  constexpr int kAnswering = 8;
  Workers().SetThreadLimit(4);
  Workers().SetTakeLimit(std::chrono::milliseconds(1));
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  TOpenAtEnd openAtEnd{gate};
  TBatch batch;
  for (int i = 0; i < kSilent + kAnswering; ++i) {
    const bool silent = i < kSilent;
    batch.agents.push_back(MakeAgent(static_cast<uint32_t>(300 + i)));
    TScriptedTestPlugin& agent = *batch.agents.back();
    if (silent) {
      // Its last test failed.
      agent.Script({false});
      ASSERT_TRUE(RunTest(agent));
      ASSERT_NE(agent.GetStatus(), TTavrixPlugin::kStatusOk);
      agent.SetGate(gate);
    }
    CTestThread* test = Prepared(agent);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->IsAfterFailure(), silent);
    batch.tests.push_back(test);
    batch.finished.push_back(test->GetFinishedEvent());
  }
  gate->Close();
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  for (int i = kSilent; i < kSilent + kAnswering; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(batch.finished[static_cast<size_t>(i)]->Wait(kWait));
  }
  // Half of the four threads: two silent tests wait at the gate, the rest in the queue.
  EXPECT_TRUE(gate->WaitForArrivals(2, kWait));
  EXPECT_FALSE(gate->WaitForArrivals(3, std::chrono::milliseconds(20)));
  EXPECT_EQ(Workers().GetQueuedCount(), kSilent - 2);
  EXPECT_LE(Workers().GetPeakThreadCount(), 4);
  gate->Open();
  for (int i = 0; i < kSilent; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(batch.finished[static_cast<size_t>(i)]->Wait(kWait));
  }
}

// Each queued test holds the manager's registration: the stop gives them threads rather
// than leave them, beyond the thread limit, without waiting for the hung test ahead of them.
TEST_F(TTestWorkersTest, StopRunsTheQueuedTests) {
  Workers().SetAwakeLimit(1);
  // The bound does not hold the stop up either.
  Workers().SetThreadLimit(1);
  Workers().SetTakeLimit(kNever);
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  gate->Close();
  TBatch batch;
  AddTests(batch, 80, 4, gate);
  ASSERT_EQ(Workers().StartBatch(batch.tests), 0);
  ASSERT_TRUE(gate->WaitForArrivals(1, kWait));
  EXPECT_EQ(Workers().GetQueuedCount(), 3);
  Workers().Stop();
  EXPECT_EQ(Workers().GetQueuedCount(), 0);
  for (size_t i = 1; i < batch.finished.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(batch.finished[i]->Wait(kWait));
  }
  EXPECT_FALSE(batch.finished[0]->IsSet());
  gate->Open();
  ASSERT_TRUE(batch.finished[0]->Wait(kWait));
  TBatch late;
  AddTests(late, 90, 1);
  EXPECT_EQ(Workers().StartBatch(late.tests), ECANCELED);
  // Refused: the test is still the caller's, and undone leaves the agent as before.
  TTavrixPlugin& agent = *late.agents[0];
  const int kept = m_core->GetTestRoad().GetWorkingCopies().GetKeptCount();
  {
    TWriteGuard lock(agent.GetLock());
    ASSERT_TRUE(lock.Lock(0));
    EXPECT_EQ(agent.GetTestThread(), static_cast<void*>(late.tests[0]));
    late.tests[0]->CancelHandOver();
    EXPECT_EQ(agent.GetTestThread(), nullptr);
    // Its copy would have been made on its thread: none was taken.
    EXPECT_EQ(m_core->GetTestRoad().GetWorkingCopies().GetKeptCount(), kept);
  }
  delete late.tests[0];
}

}  // namespace
}  // namespace ov
