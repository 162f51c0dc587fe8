// The model's dependency-tree delete and repairs (the trees are TDependencyTreeStore's) and
// the check of scheduled agent tests.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/IAgentContext.h"
#include "core/IScheduler.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

// A scheduled event's id parameter as the runtime's integer conversion reads it (blanks, a
// sign, digits), clamped to the int range instead of overflowing.
uint32_t ReadEventId(const TString& text) {
  const long value = std::strtol(text.CStr(), nullptr, 10);
  return static_cast<uint32_t>(static_cast<int32_t>(std::clamp<long>(value, INT_MIN, INT_MAX)));
}

}  // namespace

void TModel::DeleteDependencyTree(uint32_t id) {
  const TRefPtr<TDependencyTree> tree = m_dependencyTreeStore.FindDependencyTree(id);
  if (!tree) return;
  for (int l = 0; l < tree->GetLevelCount(); ++l) {
    const TRefPtr<TDependencyLevel> level = tree->GetLevel(l);
    for (int n = 0; n < level->GetNodeCount(); ++n) {
      const uint32_t agentId = level->GetNode(n)->GetAgentId();
      if (agentId == 0) continue;
      const TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(agentId);
      if (agent) agent->SetInDependencyTreeLocked(false);
    }
  }
  m_context.LogSystemMessage(
      TString::Formatted("Dependency tree %s deleted", tree->GetName().CStr()), 0);
  // The thread ends after its current step and then lets its reference go.
  tree->RequestThreadStop();
  m_dependencyTreeStore.RemoveDependencyTree(id);
}

void TModel::ValidateDependencyTrees() {
  TDependencyTreeStore& trees = m_dependencyTreeStore;
  for (int t = 0; t < trees.GetDependencyTreeCount(); ++t) {
    const TRefPtr<TDependencyTree> tree = trees.GetDependencyTree(t);
    for (int l = 0; l < tree->GetLevelCount(); ++l) {
      const TRefPtr<TDependencyLevel> level = tree->GetLevel(l);
      for (int n = 0; n < level->GetNodeCount(); ++n) {
        const TRefPtr<TDependencyNode> node = level->GetNode(n);
        const uint32_t agentId = node->GetAgentId();
        if (agentId == 0) continue;
        const TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(agentId);
        if (!agent) {
          node->SetAgentId(0);
          continue;
        }
        agent->SetInDependencyTreeLocked(true);
        if (const TRefPtr<TTavrixObject> object = OwningObject(*agent)) {
          node->SetObjectId(object->GetId());
        }
        for (int other = 0; other < trees.GetDependencyTreeCount(); ++other) {
          const TRefPtr<TDependencyTree> otherTree = trees.GetDependencyTree(other);
          if (other == t || !otherTree->RemoveAgent(agentId)) continue;
          m_context.LogSystemMessage(
              TString::Formatted("Removed duplicate agent in dependency tree %s",
                                 otherTree->GetName().CStr()),
              static_cast<uint32_t>(-1));
        }
      }
    }
  }
}

void TModel::ValidateScheduledTests() {
  // Every wait has its time-out; a missed one gives up everything held.
  TListLocks locks(m_locks, {{TListLocks::kScheduler, TListLocks::kWrite},
                             {TListLocks::kOperatorGroups, TListLocks::kWrite},
                             {TListLocks::kOperators, TListLocks::kWrite},
                             {TListLocks::kObjects, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) return;
  IScheduler* events = m_scheduler;
  if (events == nullptr) return;
  events->ValidateReferences();
  for (int i = 0; i < events->GetEventCount(); ++i) {
    if (events->GetEventActionType(i) != IScheduler::kTriggerAgentTest) continue;
    TTavrixObject* object = m_objectStore.FindObject(ReadEventId(events->GetEventParam(i, 0)));
    if (object == nullptr) continue;
    TRefPtr<TTavrixPlugin> agent;
    {
      TReadGuard own(object->GetLock());
      if (own.Lock(kLockTimeoutMs))
        agent = object->FindAgent(ReadEventId(events->GetEventParam(i, 1)));
    }
    if (!agent) continue;
    // A test's write-back or a page may change the agent meanwhile; the release of the write
    // lock brings its due entry up to date. A busy agent keeps its flag until the next check.
    TWriteGuard agentLock(agent->GetLock());
    if (!agentLock.Lock(kLockTimeoutMs)) continue;
    agent->SetManualTest(true);
  }
}

}  // namespace ov
