// The test road: when an agent is due, the tick's test pass, the creation, start and
// replacement of test threads, triggered tests and the dependency threads.
#include "core/TTestRoad.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "core/CTestThread.h"
#include "core/IScheduler.h"
#include "core/TAgentDueTimes.h"
#include "core/TDependencyThread.h"
#include "core/TDependencyTree.h"
#include "core/TFirstConnect.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TWorkingCopies.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "platform/ProcessFigures.h"

namespace ov {

static_assert(static_cast<int>(TTavrixPlugin::TTestPool::kSnmp) + 1 == TTestRoad::kTestPools,
              "a pool of test threads for every TTestPool");

TTestRoad::TTestRoad(TTavrixCore& core, TListLocks::TSet& locks, TWorkingCopies& workingCopies)
    : m_core(core),
      m_listLocks(locks),
      m_workingCopies(workingCopies),
      m_heldAhead(std::make_shared<TAheadSlots>()),
      m_aheadLimit(AheadLimitFor(platform::RaiseOpenFileLimit())),
      m_dueTimes(new TAgentDueTimes()) {
  for (TTestWorkers& pool : m_libraryWorkers) pool.SetThreadLimit(kLibraryPoolThreads);
  // A connect that goes while tests wait for a socket: they are started on the loop's
  // thread, never on the thread that let the socket go (it may hold an agent's lock).
  m_heldAhead->freed = [this] {
    if (!m_readiness.Post([this](const platform::Error&) {
          if (!m_closing.load()) StartWaitingConnects(false);
        })) {
      // The loop has stopped: the stop hands the waiting tests on itself.
      m_heldAhead->pumpAsked.store(false);
    }
  };
}

int TTestRoad::AheadLimitFor(int descriptors) {
  // The rest stay for the workers' own sockets (the threads are bounded), the files, the web
  // server and the other threads: an eighth, at least 1,024, and never less than half. A
  // large outage holds a socket per silent test for the connect time-out, so the share
  // decides how large an outage still connects without waiting.
  const int reserve = std::max(1024, descriptors / 8);
  return std::max({16, descriptors / 2, descriptors - reserve});
}

TTestRoad::~TTestRoad() {
  {
    // Connects of tests that outlive the road (given up) find nobody to ask.
    std::lock_guard<std::mutex> hold(m_heldAhead->mutex);
    m_heldAhead->freed = nullptr;
  }
  m_closing.store(true);
}

void TTestRoad::StopRunningTests() {
  m_testStop.Cancel();
  // The tests waiting for a socket go to the workers, where the stop ends them at once.
  StartWaitingConnects(false);
}

const platform::Clock& TTestRoad::GetClock() const { return m_core.GetClock(); }

int64_t TTestRoad::NowSeconds() const { return m_core.NowSeconds(); }

void TTestRoad::LogSystemMessage(const TString& text) { m_core.LogSystemMessage(text, 0); }

void TTestRoad::AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus) {
  m_core.AgentStateChanged(agent, previousStatus);
}

uint32_t TTestRoad::GetAlarmGeneration(const TTavrixPlugin& agent,
                                       const TDependencyTree* tree) const {
  if (tree != nullptr && tree->UsesTreeAlarmCount()) return tree->GetTreeAlarmCount();
  return agent.GetAlarmGeneration();
}

bool TTestRoad::IsAgentDue(const TTavrixPlugin& agent) const {
  return IsAgentDue(agent, NowSeconds());
}

bool TTestRoad::IsAgentDue(const TTavrixPlugin& agent, int64_t now) {
  return agent.GetDueTime() <= now;
}

CTestThread* TTestRoad::CreateTestThread(TTavrixPlugin& agent, TDependencyTree* tree) {
  TThreadRegistry::TTicket ticket = m_core.RegisterThread();
  if (!ticket) return nullptr;  // the shutdown has begun
  CTestThread* thread = CTestThread::Make(*this, std::move(ticket), agent, tree);
  agent.SetTestThread(thread);
  return thread;
}

CTestThread* TTestRoad::StartTestThread(TTavrixPlugin& agent, TDependencyTree* tree) {
  CTestThread* thread = CreateTestThread(agent, tree);
  if (thread == nullptr) return nullptr;
  if (thread->Resume() != 0) {
    // Never started, so it will not delete itself; the next due check tries again.
    agent.SetTestThread(nullptr);
    delete thread;
    return nullptr;
  }
  return thread;
}

void TTestRoad::AbandonTestThread(TTavrixPlugin& agent) {
  auto* thread = static_cast<CTestThread*>(agent.GetTestThread());
  if (thread == nullptr) return;
  thread->Abandon(m_abandonedThreads.Enter());
  agent.SetTestThread(nullptr);
}

void TTestRoad::StartOrReplaceTest(TTavrixPlugin& agent, std::vector<CTestThread*>* batch) {
  if (auto* running = static_cast<CTestThread*>(agent.GetTestThread())) {
    if (NowSeconds() - running->GetStartTime() < CTestThread::kHungSeconds) return;
    // A thread cannot be ended safely: the hung test keeps its own copy and its result is
    // never written back; the new test gets a copy of its own.
    AbandonTestThread(agent);
  }
  if (batch == nullptr) {
    StartTestThread(agent);
    return;
  }
  // The test's thread makes its working copy when it starts the test.
  if (CTestThread* thread = CreateTestThread(agent)) {
    PlanFirstConnect(agent, *thread);
    batch->push_back(thread);
  }
}

void TTestRoad::PlanFirstConnect(TTavrixPlugin& agent, CTestThread& test) {
  auto connect = std::make_unique<TFirstConnect>();
  if (!agent.GetFirstConnect(*connect)) return;
  connect->startTick = TTavrixPlugin::TestTimerTick(agent.GetClock());
  connect->answerWait = agent.GetFirstAnswerWait();
  test.SetFirstConnect(std::move(connect));
}

void TTestRoad::DropRefused(CTestThread* test) {
  // The agent went unlocked since the test was prepared; this is the shutdown's rare path,
  // so the lock is waited for rather than the test leaked.
  TTavrixPlugin& agent = test->GetAgent();
  {
    TWriteGuard write(agent.GetLock());
    write.Lock(TReadWriteLock::kInfinite);
    test->CancelHandOver();
  }
  delete test;
}

void TTestRoad::ConnectAhead(CTestThread& test) {
  TFirstConnect& connect = *test.GetFirstConnect();
  if (connect.hostName.empty()) {
    ConnectResolved(test);
    return;
  }
  // The name is looked up as the test's own connect would (its first IPv4 address), with no
  // thread waiting; a failed look-up fails the connect as it would there.
  m_readiness.Resolve(connect.hostName, connect.port, platform::AddressFamily::kIPv4,
                      std::chrono::milliseconds::max(),
                      [this, &test](const platform::Error& error,
                                    const std::vector<platform::SocketAddress>& found) {
                        TFirstConnect& named = *test.GetFirstConnect();
                        if (error || found.empty()) {
                          named.error = error ? error
                                              : platform::Error(EHOSTUNREACH, "getaddrinfo: " +
                                                                                  named.hostName);
                          HandToWorker(test);
                          return;
                        }
                        named.peer = found.front();
                        ConnectResolved(test);
                      });
}

void TTestRoad::ConnectResolved(CTestThread& test) {
  TFirstConnect& connect = *test.GetFirstConnect();
  if (connect.keepAlive && !connect.stream.Open(connect.peer.Family())) {
    connect.stream.SetKeepAlive(true);
  }
  // The completion may run at once on this thread (a near peer), else on the loop's.
  m_readiness.Connect(connect.stream, connect.peer, connect.timeout,
                      [this, &test](const platform::Error& error) {
                        TFirstConnect& made = *test.GetFirstConnect();
                        made.error = error;
                        if (error || made.answerWait.count() <= 0) {
                          HandToWorker(test);
                          return;
                        }
                        // The server speaks first: its answer is waited for here as well.
                        made.answerBy = std::chrono::steady_clock::now() + made.answerWait;
                        m_readiness.Wait(made.stream, platform::Socket::Ready::kReadable,
                                         made.answerWait,
                                         [this, &test](const platform::Error& waited) {
                                           test.GetFirstConnect()->answered = !waited;
                                           HandToWorker(test);
                                         });
                      });
}

void TTestRoad::HandToWorker(CTestThread& test) {
  if (GetTestWorkers(test.GetTestPool()).Start(test) != 0) DropRefused(&test);
}

void TTestRoad::StartWaitingConnects(bool share) {
  TAheadSlots& slots = *m_heldAhead;
  // Cleared before counting: a socket let go from here on asks again.
  slots.pumpAsked.store(false);
  std::vector<CTestThread*> connect;
  std::vector<CTestThread*> without;
  {
    std::lock_guard<std::mutex> hold(m_aheadMutex);
    const bool stopping = m_testStop.IsCancelled();
    const int limit = m_aheadLimit.load();
    const int failedShare = TWaitingTests::FailedShare(limit);
    for (;;) {
      // While stopping every test goes on to the workers, where the stop ends it.
      CTestThread* test = nullptr;
      if (stopping) {
        test = m_waitingToConnect.Take(0, 0, true);
      } else if (slots.held.load() < limit) {
        test = m_waitingToConnect.Take(slots.heldAfterFailure.load(), failedShare);
      }
      if (test == nullptr) break;
      if (stopping) {
        without.push_back(test);
        continue;
      }
      TFirstConnect& first = *test->GetFirstConnect();
      first.heldAhead = m_heldAhead;
      first.heldAfterFailure = test->IsAfterFailure();
      slots.held.fetch_add(1);
      if (first.heldAfterFailure) slots.heldAfterFailure.fetch_add(1);
      connect.push_back(test);
    }
    slots.waiting.store(static_cast<int>(m_waitingToConnect.Size()));
  }
  for (CTestThread* test : without) {
    test->SetFirstConnect(nullptr);
    HandToWorker(*test);
  }
  // A connect costs the connecting thread the handshake's work (all of it for a near peer):
  // the tick's pass gives half of its connects to the loop's thread, so that two processors
  // share a tick's burst and its last tests do not start late.
  if (share && connect.size() >= 2) {
    std::vector<CTestThread*> half(connect.begin() + static_cast<std::ptrdiff_t>(connect.size() / 2),
                                   connect.end());
    const bool posted = m_readiness.Post([this, half](const platform::Error&) {
      // Also on a stop: the loop then ends each connect at once and hands its test on.
      for (CTestThread* test : half) ConnectAhead(*test);
    });
    if (posted) connect.resize(connect.size() / 2);
  }
  for (CTestThread* test : connect) ConnectAhead(*test);
}

void TTestRoad::HandOverTests(std::vector<CTestThread*>& batch) {
  if (batch.empty()) return;
  // Tests that begin with a connect wait for it on the loop, not on a thread; every such
  // connect holds a descriptor until a worker runs its test, so past the limit (a queue that
  // has backed up, many silent hosts) the tests wait on the road for one instead.
  const bool loop = !m_readiness.Start(&m_testStop);
  std::vector<CTestThread*> ahead;
  std::erase_if(batch, [&](CTestThread* test) {
    if (test->GetFirstConnect() == nullptr) return false;
    if (!loop) {
      test->SetFirstConnect(nullptr);
      return false;
    }
    ahead.push_back(test);
    return true;
  });
  if (!ahead.empty()) {
    std::lock_guard<std::mutex> hold(m_aheadMutex);
    for (CTestThread* test : ahead) m_waitingToConnect.Push(test);
    m_heldAhead->waiting.store(static_cast<int>(m_waitingToConnect.Size()));
  }
  const bool common = std::all_of(batch.begin(), batch.end(),
                                  [](const CTestThread* test) { return test->GetTestPool() == 0; });
  if (common) {
    if (!batch.empty() && m_testWorkers.StartBatch(batch) != 0) {
      for (CTestThread* thread : batch) DropRefused(thread);
    }
    batch.clear();
    if (!ahead.empty()) StartWaitingConnects(true);
    return;
  }
  // Each pool takes its own tests, in order.
  std::array<std::vector<CTestThread*>, kTestPools> pools;
  for (CTestThread* test : batch) {
    const int pool = test->GetTestPool();
    pools[static_cast<size_t>(pool >= 0 && pool < kTestPools ? pool : 0)]
        .push_back(test);
  }
  batch.clear();
  for (int pool = 0; pool < kTestPools; ++pool) {
    std::vector<CTestThread*>& tests = pools[static_cast<size_t>(pool)];
    if (!tests.empty() && GetTestWorkers(pool).StartBatch(tests) != 0) {
      for (CTestThread* thread : tests) DropRefused(thread);
    }
  }
  if (!ahead.empty()) StartWaitingConnects(true);
}

void TTestRoad::TestObjectAgents(TTavrixObject& object) { TestObjectAgents(object, NowSeconds()); }

bool TTestRoad::IsObjectInTestPass(TTavrixObject& object) {
  // The rule is the object's; this only spares an inactive object the scheduler lock's wait.
  if (!object.IsActive()) return false;
  IScheduler* const schedules = m_core.GetScheduler();
  TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kRead}});
  const bool windows = schedules && scheduler.Lock(TTavrixCore::kLockTimeoutMs);
  return object.IsInTestPass(windows ? schedules : nullptr);
}

void TTestRoad::TestDueAgents(const TPtrArray<TRefPtr<TTavrixObject>>& objects, int64_t now) {
  std::vector<TAgentDueTimes::TDue> due;
  m_dueTimes->CollectDue(now, due);
  if (due.empty()) return;
  // The objects' own checks, once per object that has a due agent. An agent whose object is
  // not in the list (its network is inactive, or it is no longer the manager's) is left.
  enum class TPass : uint8_t { kUnasked, kAsk, kYes, kNo };
  std::vector<std::pair<const IAgentOwner*, TPass>> owners;
  owners.reserve(static_cast<size_t>(objects.GetCount()));
  for (const TRefPtr<TTavrixObject>& object : objects) {
    owners.emplace_back(object.Get(), TPass::kUnasked);
  }
  std::sort(owners.begin(), owners.end());
  std::vector<TPass*> passes(due.size(), nullptr);
  for (size_t i = 0; i < due.size(); ++i) {
    auto found = std::lower_bound(owners.begin(), owners.end(),
                                  std::make_pair(due[i].owner, TPass::kUnasked));
    if (found == owners.end() || found->first != due[i].owner) continue;
    found->second = TPass::kAsk;
    passes[i] = &found->second;
  }
  {
    // One look at the maintenance windows for the whole pass.
    IScheduler* const schedules = m_core.GetScheduler();
    TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kRead}});
    const bool windows = schedules && scheduler.Lock(TTavrixCore::kLockTimeoutMs);
    for (auto& [owner, pass] : owners) {
      if (pass != TPass::kAsk) continue;
      // The list holds the object by reference, so the pointer is a live object.
      const auto& object = *static_cast<const TTavrixObject*>(owner);
      pass = object.IsInTestPass(windows ? schedules : nullptr) ? TPass::kYes : TPass::kNo;
    }
  }
  // As in CollectDue: the agents' lock and state are asked for ahead, so the misses overlap.
  constexpr size_t kAhead = 8;
  auto prefetch = [&due](size_t i) {
    if (i >= due.size()) return;
    __builtin_prefetch(&due[i].agent->GetLock(), 1);
    __builtin_prefetch(&due[i].agent->GetAlarmState(), 0);
  };
  for (size_t i = 0; i < kAhead; ++i) prefetch(i);
  // The tests are handed over a few at a time, each hand-over after its agent's lock is let
  // go: a worker woken for one never starts by waiting for that lock, and one that finishes
  // a test takes the next without parking in between.
  constexpr size_t kHandOver = 64;
  std::vector<CTestThread*> batch;
  batch.reserve(kHandOver);
  for (size_t i = 0; i < due.size(); ++i) {
    prefetch(i + kAhead);
    if (!m_core.IsRunning()) break;
    if (passes[i] == nullptr || *passes[i] != TPass::kYes) continue;
    TTavrixPlugin& agent = *due[i].agent;
    try {
      // Its entry says it is due, so the check that would spare the write lock would rarely
      // spare it: straight to the write lock, where all the entry stands for is checked again
      // on the agent itself.
      TWriteGuard write(agent.GetLock());
      if (!write.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      if (agent.GetNextPassTime() > now || m_core.IsTestingDisabled()) continue;
      StartOrReplaceTest(agent, &batch);
    } catch (...) {
      // No thread could be made: the agent is tried again at the next tick.
      m_core.GetSystemLog().LogCaughtException("starting an agent's test");
    }
    if (batch.size() >= kHandOver) HandOverTests(batch);
  }
  HandOverTests(batch);
}

void TTestRoad::TestObjectAgents(TTavrixObject& object, int64_t now) {
  if (!IsObjectInTestPass(object)) return;
  TPtrArray<TRefPtr<TTavrixPlugin>> agents;
  {
    TReadGuard own(object.GetLock());
    if (!own.Lock(TTavrixCore::kLockTimeoutMs)) return;
    for (int i = 0; i < object.GetAgentCount(); ++i) agents.Add(object.GetAgent(i));
  }
  for (const TRefPtr<TTavrixPlugin>& agent : agents) {
    if (!m_core.IsRunning()) return;
    TestAgentIfDue(*agent, true, now);
  }
}

void TTestRoad::TestAgentIfDue(TTavrixPlugin& agent) {
  TestAgentIfDue(agent, false, NowSeconds());
}

void TTestRoad::TestAgentIfDue(TTavrixPlugin& agent, bool inTestPass, int64_t now) {
  // The pass's own exclusions (inactive, tree and manual-test agents) are the agent's next
  // pass time's, as in TestDueAgents; outside the pass only an inactive agent is left out.
  auto isDue = [&agent, inTestPass](int64_t at) {
    return inTestPass ? agent.GetNextPassTime() <= at : agent.IsActive() && IsAgentDue(agent, at);
  };
  try {
    {
      TReadGuard read(agent.GetLock());
      if (read.Lock(TTavrixCore::kLockTimeoutMs) && !isDue(now)) return;
    }
    TWriteGuard write(agent.GetLock());
    if (!write.Lock(TTavrixCore::kLockTimeoutMs)) return;
    if (!isDue(NowSeconds()) || m_core.IsTestingDisabled()) return;
    StartOrReplaceTest(agent);
  } catch (...) {
    // No thread could be made: the agent is tried again at the next tick.
    m_core.GetSystemLog().LogCaughtException("starting an agent's test");
  }
}

bool TTestRoad::TriggerAgentTest(uint32_t objectId, uint32_t agentId) {
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) return false;
  TTavrixObject* object = m_core.GetModel().GetObjectStore().FindObject(objectId);
  if (object == nullptr) return false;
  TRefPtr<TTavrixPlugin> agent;
  {
    TReadGuard own(object->GetLock());
    if (!own.Lock(TTavrixCore::kLockTimeoutMs)) return false;
    agent = object->FindAgent(agentId);
  }
  if (!agent || m_core.IsTestingDisabled()) return false;
  TWriteGuard write(agent->GetLock());
  if (write.Lock(TTavrixCore::kLockTimeoutMs)) {
    if (!agent->IsActive()) return false;
    try {
      StartOrReplaceTest(*agent);
    } catch (...) {
      m_core.GetSystemLog().LogCaughtException("starting a triggered agent test");
    }
  }
  return true;
}

void TTestRoad::StartDependencyThreads() {
  ReapEndedThreads(false);
  TListLocks trees(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
  if (!trees.Lock(TTavrixCore::kLockTimeoutMs)) return;
  for (int i = 0; i < m_core.GetModel().GetDependencyTreeStore().GetDependencyTreeCount(); ++i) {
    if (!m_core.IsRunning()) return;
    const TRefPtr<TDependencyTree> tree = m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(i);
    if (!tree || tree->GetThread() || tree->IsThreadStopRequested()) continue;
    TThreadRegistry::TTicket ticket = m_core.RegisterThread();
    if (!ticket) return;
    auto thread = std::make_shared<TDependencyThread>(m_core, std::move(ticket), *tree);
    tree->SetThread(thread);
    // A thread that cannot be made now is tried again at the next call.
    if (thread->Resume() != 0) tree->SetThread(nullptr);
  }
}

void TTestRoad::StopDependencyThreads(const std::function<void()>& waiting) {
  if (m_core.IsRunning()) return;
  {
    // Taken with time-outs like every wait for this lock; a thread left running would hold
    // the shutdown up anyway, so the stop keeps trying.
    TListLocks trees(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
    while (!trees.Lock(TTavrixCore::kLockTimeoutMs)) waiting();
    for (int i = 0; i < m_core.GetModel().GetDependencyTreeStore().GetDependencyTreeCount(); ++i) {
      const TRefPtr<TDependencyTree> tree = m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(i);
      if (tree && tree->GetThread()) tree->GetThread()->Stop();
    }
    for (int i = 0; i < m_core.GetModel().GetDependencyTreeStore().GetDependencyTreeCount(); ++i) {
      const TRefPtr<TDependencyTree> tree = m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(i);
      if (!tree || !tree->GetThread()) continue;
      while (!tree->GetThread()->Join(std::chrono::milliseconds(100))) waiting();
      tree->SetThread(nullptr);
    }
  }
  ReapEndedThreads(true);
}

void TTestRoad::KeepEndedThread(std::shared_ptr<platform::Thread> thread) {
  std::lock_guard<std::mutex> hold(m_endedThreadsMutex);
  m_endedThreads.push_back(std::move(thread));
}

void TTestRoad::ReapEndedThreads(bool wait) {
  std::vector<std::shared_ptr<platform::Thread>> ended;
  {
    std::lock_guard<std::mutex> hold(m_endedThreadsMutex);
    ended.swap(m_endedThreads);
  }
  std::vector<std::shared_ptr<platform::Thread>> running;
  for (std::shared_ptr<platform::Thread>& thread : ended) {
    if (wait) {
      thread->Join();
    } else if (!thread->Join(std::chrono::milliseconds(0))) {
      running.push_back(std::move(thread));
    }
  }
  if (running.empty()) return;
  std::lock_guard<std::mutex> hold(m_endedThreadsMutex);
  for (std::shared_ptr<platform::Thread>& thread : running) m_endedThreads.push_back(thread);
}

}  // namespace ov
