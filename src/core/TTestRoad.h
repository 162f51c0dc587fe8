// TTestRoad: the road from a due agent to a running test - when an agent is due, the tick's
// test pass, the creation, start, replacement and abandonment of test threads, triggered tests,
// the test workers and the dependency threads. One object, owned by the manager (GetTestRoad);
// it reads the model through the manager and takes the list locks from the manager's one
// TListLocks::TSet. Callable from any thread under the locks each operation names.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/TFirstConnect.h"
#include "core/TListLocks.h"
#include "core/TWaitingTests.h"
#include "core/TTestWorkers.h"
#include "core/TThreadRegistry.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Cancellation.h"
#include "platform/ReadinessLoop.h"

namespace ov {

namespace platform {
class Clock;
class Thread;
}  // namespace platform

class CTestThread;
class TAgentDueTimes;
class TDependencyTree;
class TTavrixCore;
class TTavrixObject;
class TTavrixPlugin;
class TWorkingCopies;

class TTestRoad {
 public:
  // REQUIRES: the manager (its look-ups, flags, clock, log and thread registry), the lock set
  // and the working copies outlive the road. The copies are the manager's, not the road's:
  // they must outlive the manager's thread registry (a test gives its copy back before its
  // thread lets go of its ticket), while the test workers must be gone before it (a test's
  // thread parks there once its ticket is released), and the registry sits between the two.
  TTestRoad(TTavrixCore& core, TListLocks::TSet& locks, TWorkingCopies& workingCopies);
  // REQUIRES: no abandoned test is still out (the service ends the process instead).
  ~TTestRoad();
  TTestRoad(const TTestRoad&) = delete;
  TTestRoad& operator=(const TTestRoad&) = delete;

  // Due: scheduled (last test time not 0) and more seconds than its interval since its last
  // test; the interval is the alarm delay while a non-direct agent has reached its alarm
  // generation. REQUIRES: the agent's lock is held.
  bool IsAgentDue(const TTavrixPlugin& agent) const;
  // The same at the time `now` (seconds since 1970). REQUIRES: the agent's lock is held.
  static bool IsAgentDue(const TTavrixPlugin& agent, int64_t now);
  // A test thread for the agent (for a dependency tree's test: with the tree, whose alarm
  // count may then apply), recorded as its test thread and still suspended; null (and
  // nothing recorded) once the shutdown has begun. REQUIRES: the agent's write lock is held.
  CTestThread* CreateTestThread(TTavrixPlugin& agent, TDependencyTree* tree = nullptr);
  // CreateTestThread and start it; when it cannot start the agent is left without a test
  // thread and the result is null. REQUIRES: the agent's write lock is held.
  CTestThread* StartTestThread(TTavrixPlugin& agent, TDependencyTree* tree = nullptr);
  // Gives the agent's running test up (see CTestThread::Abandon) and forgets it as the
  // agent's test thread. REQUIRES: the agent's write lock is held.
  void AbandonTestThread(TTavrixPlugin& agent);
  // Abandoned tests that have not returned yet. The shutdown does not wait for them; the
  // process then ends without destroying the model under them.
  int GetAbandonedThreadCount() const { return m_abandonedThreads.GetCount(); }
  bool WaitForAbandonedThreads(std::chrono::milliseconds timeout) {
    return m_abandonedThreads.WaitUntilEmpty(timeout);
  }
  // The threads that run the tests: the common ones, and the small pools of the kinds whose
  // tests block inside a library (TTavrixPlugin::GetTestPool), kLibraryPoolThreads each.
  static constexpr int kLibraryPoolThreads = 6;
  static constexpr int kTestPools = 5;  // TTavrixPlugin::TTestPool's values
  TTestWorkers& GetTestWorkers() { return m_testWorkers; }
  TTestWorkers& GetTestWorkers(int pool) {
    return pool <= 0 || pool >= kTestPools
               ? m_testWorkers
               : m_libraryWorkers[static_cast<size_t>(pool - 1)];
  }
  // A test whose wait between two steps has ended (CTestThread::Run) goes on on a worker of
  // its pool; refused (the shutdown has begun), it is undone as a refused hand-over is.
  // REQUIRES: no agent lock is held.
  void ResumeTest(CTestThread& test) { HandToWorker(test); }
  // Connects made ahead that hold a socket now (connecting, or connected and queued for a
  // worker), and how many may: most of the process's descriptors (AheadLimitFor; tests set
  // fewer). Past the limit a test waits on the road, holding neither a socket nor a thread,
  // until one goes:
  // the tests of answering agents first, and those of agents whose last test failed (their
  // hosts may be silent, their connects wait out the time-out) on at most half of the
  // sockets, so that the live agents' tests always find the other half.
  int GetConnectsAhead() const { return m_heldAhead->held.load(); }
  int GetTestsWaitingToConnect() const { return m_heldAhead->waiting.load(); }
  void SetConnectsAheadLimit(int limit) { m_aheadLimit.store(limit); }
  int GetConnectsAheadLimit() const { return m_aheadLimit.load(); }
  // The default limit for a process with so many descriptors.
  static int AheadLimitFor(int descriptors);
  // The stop over the waits of every running test (CTestThread::Run): once the shutdown
  // cancels it, a test stalled on a silent peer ends at once and counts as neither Ok nor
  // failed.
  const platform::CancelSource& GetTestStop() const { return m_testStop; }
  void StopRunningTests();
  // The copies the tests run on, kept between tests.
  TWorkingCopies& GetWorkingCopies() { return m_workingCopies; }
  // Every agent of the model with its due time; shared with the agents, which may outlive
  // the manager.
  TAgentDueTimes* GetDueTimes() const { return m_dueTimes.Get(); }
  // The failure count against which a test counts: the tree's alarm count when the test runs
  // for a tree that uses it, else the agent's alarm generation.
  uint32_t GetAlarmGeneration(const TTavrixPlugin& agent,
                              const TDependencyTree* tree = nullptr) const;

  // The tick's test pass over the agents whose due time has come, of the objects in
  // `objects` (those outside inactive networks); an object is looked at only when one of its
  // agents is due. `now` is the tick's time.
  void TestDueAgents(const TPtrArray<TRefPtr<TTavrixObject>>& objects, int64_t now);
  // The test pass over one object: skipped when inactive or in maintenance; agents tested by
  // a dependency tree or only by scheduled events are left out.
  void TestObjectAgents(TTavrixObject& object);
  // Starts a test of the agent when it is active and due and no test runs (or the running one
  // has hung for a day, and is then replaced). REQUIRES: no lock is held.
  void TestAgentIfDue(TTavrixPlugin& agent);
  // An immediate test of one agent, asked for by a scheduled event: false when the objects
  // lock is not had, the object or the agent is missing, the agent is inactive or testing is
  // disabled; true otherwise, also when a test already runs.
  bool TriggerAgentTest(uint32_t objectId, uint32_t agentId);

  // A dependency thread for every tree that has none (the start-up and every tick).
  void StartDependencyThreads();
  // Stops every tree's thread and waits for it (the shutdown only, once the manager no
  // longer runs), then for the threads of deleted trees; `waiting` is called after every
  // wait that timed out (the stop-pending report).
  void StopDependencyThreads(const std::function<void()>& waiting);
  // A thread of a deleted tree hands itself over here when it ends; the next
  // StartDependencyThreads or the shutdown joins it.
  void KeepEndedThread(std::shared_ptr<platform::Thread> thread);

  // What a test thread reaches of the manager through the road: the clock of the tests, the
  // system log and the alarm road's entry after a regular test (TTavrixCore).
  const platform::Clock& GetClock() const;
  int64_t NowSeconds() const;
  void LogSystemMessage(const TString& text);
  void AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus);

 private:
  // The test pass's part of TestAgentIfDue: also leaves out tree and manual-test agents.
  // `now` is the pass's time for the first check (under the read lock); the check again
  // under the write lock reads the clock itself.
  void TestAgentIfDue(TTavrixPlugin& agent, bool inTestPass, int64_t now);
  void TestObjectAgents(TTavrixObject& object, int64_t now);
  // The object's own part of the pass: active and not in maintenance.
  bool IsObjectInTestPass(TTavrixObject& object);
  // Replaces a test that has run for a day, or starts one when none runs. With `batch`, the
  // new test is prepared and added to it instead of started (see HandOverTests).
  // REQUIRES: the agent's write lock is held.
  void StartOrReplaceTest(TTavrixPlugin& agent, std::vector<CTestThread*>* batch = nullptr);
  // Hands the prepared tests to the workers at once and empties the batch; tests they refuse
  // (the shutdown has begun) leave their agents without a test, as a failed start does.
  // REQUIRES: no agent lock is held.
  void HandOverTests(std::vector<CTestThread*>& batch);
  // The agent's first connect, when its kind gives one, recorded on the test to be made
  // ahead. REQUIRES: the agent's write lock is held.
  void PlanFirstConnect(TTavrixPlugin& agent, CTestThread& test);
  // Resolves the host's name (when it has one) and connects on the readiness loop, then
  // hands the test to the workers: meanwhile the test holds no thread. REQUIRES: no agent
  // lock is held.
  void ConnectAhead(CTestThread& test);
  // The connect part, once the peer's address is known.
  void ConnectResolved(CTestThread& test);
  // The test, its waits on the loop over, to the workers (or dropped when they refuse).
  void HandToWorker(CTestThread& test);
  // Starts the connects of the waiting tests that may hold a socket now; once the stop has
  // begun, hands every waiting test to the workers without one. With `share` (the tick's
  // pass), half of the connects are made on the loop's thread. REQUIRES: no agent lock and
  // not m_aheadMutex.
  void StartWaitingConnects(bool share);
  // A test the workers refused (the shutdown has begun): undone and deleted.
  // REQUIRES: no agent lock is held.
  void DropRefused(CTestThread* test);
  void ReapEndedThreads(bool wait);

  TTavrixCore& m_core;
  TListLocks::TSet& m_listLocks;
  TWorkingCopies& m_workingCopies;
  // Tests given up after they hung: they hold tickets here instead of the manager's registry.
  TThreadRegistry m_abandonedThreads;
  std::mutex m_endedThreadsMutex;
  std::vector<std::shared_ptr<platform::Thread>> m_endedThreads;
  // Before the workers, so that it outlives every test they run.
  platform::CancelSource m_testStop;
  TTestWorkers m_testWorkers;
  std::array<TTestWorkers, kTestPools - 1> m_libraryWorkers;
  // Connects made ahead that hold a socket now (shared with the tests, which count
  // themselves back as they go), and how many may; the tests waiting for one, in two lanes
  // (answering agents, then agents whose last test failed). Before the loop, whose thread
  // starts the waiting tests.
  std::shared_ptr<TAheadSlots> m_heldAhead;
  std::atomic<int> m_aheadLimit;
  std::mutex m_aheadMutex;  // over the lanes
  TWaitingTests m_waitingToConnect;
  std::atomic<bool> m_closing{false};  // the road is going: posted looks do nothing
  // The connects made ahead of the tests; after the workers, so that it ends (handing its
  // tests on, refused once the workers stopped) before they go.
  platform::ReadinessLoop m_readiness;
  TRefPtr<TAgentDueTimes> m_dueTimes;
};

}  // namespace ov
