#include "core/TDependencyThread.h"

#include <memory>
#include <utility>

#include "core/CTestThread.h"
#include "core/IScheduler.h"
#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTestRoad.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kTestWaitStep(10);

// What the skip rules need of an agent, read under its lock.
struct TAgentState {
  bool read = false;
  bool active = false;
  uint32_t status = TTavrixPlugin::kStatusFailed;
  uint32_t lastTestTime = 0;
  uint32_t alarmDelay = 0;
  bool inTest = false;
  TRefPtr<IAgentOwner> owner;
};

TAgentState ReadState(TTavrixPlugin& agent) {
  TAgentState state;
  TReadGuard lock(agent.GetLock());
  if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return state;
  state.read = true;
  state.active = agent.IsActive();
  state.status = agent.GetStatus();
  state.lastTestTime = agent.GetLastTestTime();
  state.alarmDelay = agent.GetAlarmDelay();
  state.inTest = agent.GetTestThread() != nullptr;
  state.owner = agent.GetOwner();
  return state;
}

}  // namespace

TDependencyThread::TDependencyThread(TTavrixCore& core, TThreadRegistry::TTicket ticket,
                                     TDependencyTree& tree)
    : platform::Thread("dependency"), m_ticket(std::move(ticket)), m_core(core), m_tree(&tree) {}

TDependencyThread::~TDependencyThread() {
  if (IsStarted() && !IsCallingThread()) {
    Stop();
    Join();
  }
}

void TDependencyThread::Stop() {
  m_run.store(false);
  m_wake.Set();
}

void TDependencyThread::Run() {
  // Besides its own flag the thread ends when its tree was deleted or the manager stops.
  auto keepGoing = [this] {
    return m_run.load() && !m_tree->IsThreadStopRequested() && m_core.IsRunning();
  };
  while (keepGoing()) {
    m_wake.Wait(kStepPause);
    if (!keepGoing()) break;
    try {
      Step();
    } catch (...) {
      // A failed step is tried again at the next one.
      m_core.GetSystemLog().LogCaughtException("a dependency tree's step");
    }
  }
  if (m_tree->IsThreadStopRequested()) HandOverAfterDeletion();
  // From here on the thread touches nothing of the manager.
  m_ticket.Release();
}

void TDependencyThread::HandOverAfterDeletion() {
  std::shared_ptr<TDependencyThread> self;
  {
    TListLocks trees(m_core.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
    // The stop at shutdown holds this lock while it joins the other trees' threads, which
    // never wait for it; so this wait ends.
    while (!trees.Lock(TTavrixCore::kLockTimeoutMs)) {
    }
    if (m_tree->GetThread().get() == this) {
      self = m_tree->GetThread();
      m_tree->SetThread(nullptr);
    }
  }
  if (self) m_core.GetTestRoad().KeepEndedThread(std::move(self));
}

void TDependencyThread::Step() {
  TDependencyTree& tree = *m_tree;
  if (m_core.IsTestingDisabled() || !tree.IsActive()) return;

  uint32_t agentId = 0;
  uint32_t parentAgentId = 0;
  TRefPtr<TDependencyNode> node;
  TRefPtr<TDependencyNode> parentNode;
  {
    TWriteGuard treeLock(tree.GetLock());
    if (!treeLock.Lock(TTavrixCore::kLockTimeoutMs)) return;
    if (!tree.IsTestDue(m_core.NowSeconds())) return;
    if (m_testedBefore && !tree.NextNode()) tree.NextLevel();
    m_testedBefore = true;
    uint32_t nodeId = 0;
    uint32_t parentNodeId = 0;
    agentId = tree.GetCurrentAgentId(nodeId);
    parentAgentId = tree.GetCurrentParentAgentId(parentNodeId);
    if (nodeId != 0) node = tree.FindNode(nodeId);
    if (parentNodeId != 0) parentNode = tree.FindNode(parentNodeId);
  }

  TRefPtr<TTavrixPlugin> agent;
  {
    TListLocks objects(m_core.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    // The cursor has moved: the node waits for the next pass.
    if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) return;
    if (agentId != 0) agent = m_core.GetModel().GetObjectStore().FindPlugin(agentId);
    TRefPtr<TTavrixPlugin> parentAgent;
    if (parentAgentId != 0)
      parentAgent = m_core.GetModel().GetObjectStore().FindPlugin(parentAgentId);

    // A node without agent (removed, or never set) never blocks its children.
    if (!agent) {
      if (node) node->SetPassed(true);
      return;
    }
    // A parent that is not Ok, or has not passed in this pass, blocks the node and all its
    // descendants; the slot is used up.
    if (parentAgent && ReadState(*parentAgent).status != TTavrixPlugin::kStatusOk) {
      tree.SetLastTestTime(m_core.NowSeconds());
      return;
    }
    if (parentNode && !parentNode->IsPassed()) {
      tree.SetLastTestTime(m_core.NowSeconds());
      return;
    }

    const TAgentState state = ReadState(*agent);
    if (!state.read) return;
    // The owner as the object it is in the model (see OwningObject); none for a probe.
    auto* object = dynamic_cast<TTavrixObject*>(state.owner.Get());
    if (object == nullptr) return;
    const TRefPtr<TNetwork> network =
        m_core.GetModel().GetObjectStore().FindNetwork(object->GetNetworkId());
    if (!network) return;
    if (!tree.IgnoresDeactivated() && (!object->IsActive() || !network->IsActive())) return;
    if (!state.active) return;
    if (IScheduler* scheduler = m_core.GetScheduler()) {
      TListLocks schedulerLock(m_core.GetListLocks(),
                               {{TListLocks::kScheduler, TListLocks::kRead}});
      if (schedulerLock.Lock(TTavrixCore::kLockTimeoutMs) &&
          scheduler->IsObjectInMaintenance(*object)) {
        return;
      }
    }
    if (state.status == TTavrixPlugin::kStatusAlarm &&
        m_core.NowSeconds() - static_cast<int64_t>(state.lastTestTime) <
            static_cast<int64_t>(state.alarmDelay)) {
      return;
    }
    if (state.inTest) return;
  }

  tree.SetLastTestTime(m_core.NowSeconds());
  const bool passed = TestAgent(*agent);
  if (node) node->SetPassed(passed);
}

bool TDependencyThread::TestAgent(TTavrixPlugin& agent) {
  CTestThread* thread = nullptr;
  std::shared_ptr<platform::Event> finished;
  // The thread's own start, read while it is sure to be alive: a clock read after the release
  // could come after the test has already begun, hung, and the clock moved on.
  int64_t start = 0;
  {
    // Decided under the agent's write lock, as the tick does: another thread may have
    // started a test of this agent since the checks.
    TWriteGuard lock(agent.GetLock());
    if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return false;
    if (!m_core.IsTestingDisabled() && agent.GetTestThread() == nullptr) {
      thread = m_core.GetTestRoad().StartTestThread(agent, m_tree.Get());
      if (thread != nullptr) {
        finished = thread->GetFinishedEvent();
        start = thread->GetStartTime();
      }
    }
    if (thread == nullptr) return agent.GetStatus() == TTavrixPlugin::kStatusOk;
  }

  while (!finished->Wait(kTestWaitStep)) {
    if (m_core.NowSeconds() - start < CTestThread::kHungSeconds) continue;
    // Threads cannot be ended safely: the test is abandoned with its own working copy and
    // the tree goes on.
    TWriteGuard lock(agent.GetLock());
    if (lock.Lock(TTavrixCore::kLockTimeoutMs) && !finished->IsSet() &&
        agent.GetTestThread() == static_cast<void*>(thread)) {
      agent.AddError(TString::Formatted(CTestThread::kAbandonedText,
                                        static_cast<int>(CTestThread::kHungSeconds)));
      m_core.GetTestRoad().AbandonTestThread(agent);
    }
    break;
  }

  TReadGuard lock(agent.GetLock());
  if (!lock.Lock(TTavrixCore::kLockTimeoutMs)) return false;
  return agent.GetStatus() == TTavrixPlugin::kStatusOk;
}

}  // namespace ov
