// CTestThread: one test of one agent on a thread of its own. It tests a private working copy,
// so the live agent stays readable while the test waits on the network, then counts the
// outcome, writes the results back into the live agent and hands the change to the alarm
// road. The test road creates it (TTestRoad::CreateTestThread) under the agent's write lock;
// Resume, still under that lock, makes the working copy and hands the test to one of the
// road's test workers, which runs it on its thread and then releases it (tests handed
// over in a batch make their copies on their threads). Abandon may be
// called from another thread under the agent's write lock; everything else belongs to the
// thread that runs the test. When its test is done, the object (with its finished event) is
// kept by the agent for the agent's next test, unless the test was given up.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/TTavrixPlugin.h"
#include "core/TThreadRegistry.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Event.h"

namespace ov {

namespace platform {
class Clock;
}

class TDependencyTree;
struct TFirstConnect;
class TTestRoad;

class CTestThread final {
 public:
  // The text the agent's error log receives when a test has to be given up.
  static constexpr const char* kAbandonedText =
      "Test thread has executed for more than %d seconds, terminating thread (may cause a "
      "memory leak)";
  // A test that has run this long may be replaced (tick, triggered test) or given up
  // (dependency thread).
  static constexpr int64_t kHungSeconds = 86400;

  // REQUIRES: the agent's write lock is held; `ticket` is the manager's registration of this
  // thread. `tree` (may be null): the dependency tree the test runs for. The start time is
  // now.
  CTestThread(TTestRoad& road, TThreadRegistry::TTicket ticket, TTavrixPlugin& agent,
              TDependencyTree* tree);
  ~CTestThread();
  // The agent's kept object, or a new one, for the agent's next test: as the constructor.
  // REQUIRES: as the constructor's.
  static CTestThread* Make(TTestRoad& road, TThreadRegistry::TTicket ticket, TTavrixPlugin& agent,
                           TDependencyTree* tree);
  CTestThread(const CTestThread&) = delete;
  CTestThread& operator=(const CTestThread&) = delete;

  // Makes the working copy and starts the test on a worker thread, which releases this
  // object (Release) when the test is done. Returns 0, or an error (the thread could not be made,
  // the shutdown has begun); the object then stays the caller's. The copy is made here because the
  // caller holds the agent's lock already: a worker that took it again would start by
  // waiting for the caller to let go.
  // REQUIRES: the agent's write lock is held.
  int Resume();
  // A test handed over together with others (TTestWorkers::StartBatch), after its agent's
  // lock was let go, makes its working copy when its thread starts it, under the agent's
  // read lock: a queued test holds no copy, so the copies in use are as many as the tests
  // running, and the agent's state is taken as the test begins.
  // A test the workers refused: forgets it as the agent's test thread and gives any working
  // copy back; the caller then deletes it. REQUIRES: the agent's write lock is held.
  void CancelHandOver();

  // The connect the test begins with, made ahead on the road's readiness loop; put over the
  // test when it runs. REQUIRES: before the hand-over to the workers.
  void SetFirstConnect(std::unique_ptr<TFirstConnect> connect);
  TFirstConnect* GetFirstConnect() const { return m_firstConnect.get(); }

  // The agent tested.
  TTavrixPlugin& GetAgent() const { return *m_agent; }
  // Seconds since 1970 on the manager's clock at which the test began.
  int64_t GetStartTime() const { return m_startTime.load(); }
  // A probe test (the auto-scan's) enters nothing in the error log and raises no alarm.
  // REQUIRES: before the thread is started.
  void SetRegularTest(bool regular) { m_regular = regular; }
  bool IsRegularTest() const { return m_regular; }
  // The agent's last test failed when this one was made: its host may not answer, so the
  // test may wait out its time-outs. The workers queue such tests behind those of answering
  // hosts (TTestWorkers). Set under the agent's lock as the test is made; read after.
  bool IsAfterFailure() const { return m_afterFailure; }
  // The pool of test threads its kind runs on (TTavrixPlugin::GetTestPool).
  int GetTestPool() const { return m_testPool; }

  // Cuts the thread loose: when its test returns it only drops its working copy and its
  // references (no counting, no write-back, no log line), and it now holds `ticket` instead
  // of its ordinary registration, so the shutdown does not wait for a test that may never
  // return.
  // REQUIRES: the agent's write lock is held and this is the agent's test thread; the caller
  // then records another thread or none.
  void Abandon(TThreadRegistry::TTicket ticket);

  // Set once the thread no longer touches its agent (the test was written back, or given up
  // and returned). Shared so that a waiter may keep it after the thread object is gone. Made
  // when first asked for (the test pass never asks); an event nobody else holds is kept for
  // the next test, one still held is left to its holders.
  // REQUIRES: before the hand-over, or under the agent's write lock while this is the
  // agent's test thread (the running thread takes that lock before it sets the event).
  std::shared_ptr<platform::Event> GetFinishedEvent();

  // The whole test, by the worker thread that runs it: true once it has ended. False when it
  // waits with no thread (a kind whose test runs in steps, TTavrixPlugin::BeginTest): the
  // object is then no longer the caller's, and the wait's end hands it to a worker again
  // (TTestRoad::ResumeTest), whose Run takes the test on.
  bool Run();
  // After Run, on the same thread: true when the test had been given up (Abandon).
  bool EndedAbandoned() const { return m_endedAbandoned; }
  // After Run, on the same thread, as its last use of the object: hands it to the agent for
  // the next test, or deletes it (the test was given up, or the agent keeps one already).
  void Release();

 private:
  // Under the agent's lock (Resume: the caller's write lock; a batch's test: the read lock its
  // thread takes): the working copy and what the counting needs of the agent as it is now. A
  // failure is kept for the worker to log, as the log comes before the agents' locks.
  void Prepare();
  // Counting and write-back under the agent's write lock.
  void CountAndWriteBack(TTavrixPlugin& agent, TTavrixPlugin& copy, bool passed);
  // Under the agent's write lock: true when this thread still speaks for the agent.
  bool IsCurrent() const;
  // Under the agent's write lock: forgets this thread as the agent's test thread and keeps
  // the working copy for the next test.
  void Detach(std::unique_ptr<TTavrixPlugin>& copy);
  // The state of a new test, in a kept object. REQUIRES: as the constructor's.
  void Reuse(TTestRoad& road, TThreadRegistry::TTicket ticket, TTavrixPlugin& agent,
             TDependencyTree* tree);
  uint32_t Now() const;
  // One step of the test on the copy: the first (BeginTest) or the next (ContinueTest).
  TTavrixPlugin::TTestStep RunStep(bool first);
  // A regular test that ran while the manager's stop ended its waits: it has no outcome.
  bool StoppedEarly() const;

  // First member, so that it is released last: after the references below are gone.
  TThreadRegistry::TTicket m_ticket;
  TTestRoad* m_road;
  TRefPtr<TTavrixPlugin> m_agent;
  TRefPtr<TDependencyTree> m_tree;
  TString m_agentName;
  std::atomic<int64_t> m_startTime;
  bool m_regular = true;
  bool m_afterFailure = false;
  int m_testPool = 0;
  bool m_abandoned = false;  // guarded by the agent's lock
  bool m_endedAbandoned = false;  // m_abandoned as Run last saw it; the running thread's own
  bool m_keepable = false;        // Run's write-back still spoke for the agent; the same
  // Made by Prepare; the running thread's own after the hand-over.
  std::unique_ptr<TTavrixPlugin> m_copy;
  uint32_t m_previousStatus = 0;
  uint32_t m_generation = 0;
  const platform::Clock* m_timerClock = nullptr;  // the agent's, for its test timer
  bool m_prepared = false;                        // Prepare has run for this test
  std::unique_ptr<TFirstConnect> m_firstConnect;  // made ahead, or none
  uint32_t m_startTick = 0;  // the test timer's reading as the test began
  bool m_waiting = false;    // between steps: the next Run continues the test
  // The parties to a step's wait still to count down (see RunStep).
  std::atomic<int> m_waitParties{0};
  bool m_prepareFailed = false;
  TString m_prepareFailure;
  // Written by GetFinishedEvent under the agent's lock before the running thread takes that
  // lock for the write-back, so the running thread sees it.
  std::shared_ptr<platform::Event> m_finished;
};

}  // namespace ov
