// The manager's operations on its dependency trees.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "foundation/RecordList.h"
#include "foundation/TDataFile.h"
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

TRefPtr<TDependencyTree> TTavrixCore::GetDependencyTree(int index) const {
  return RecordAt(m_dependencyTrees, index);
}

void TTavrixCore::AddDependencyTree(TDependencyTree* tree) {
  if (tree != nullptr) m_dependencyTrees.Add(TRefPtr<TDependencyTree>(tree));
}

TRefPtr<TDependencyTree> TTavrixCore::FindDependencyTree(uint32_t id) const {
  return FindById(m_dependencyTrees, id);
}

TRefPtr<TDependencyTree> TTavrixCore::FindDependencyTreeOfAgent(uint32_t agentId) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree->ContainsAgent(agentId)) return tree;
  }
  return nullptr;
}

bool TTavrixCore::IsAgentInOtherDependencyTree(uint32_t agentId,
                                               const TDependencyTree* skip) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    if (tree.Get() != skip && tree->ContainsAgent(agentId)) return true;
  }
  return false;
}

void TTavrixCore::SaveDependencyTrees(TDataFile& file) const {
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) tree->Save(file);
}

void TTavrixCore::DeleteDependencyTree(uint32_t id) {
  const int index = IndexOfId(m_dependencyTrees, id);
  if (index < 0) return;
  const TRefPtr<TDependencyTree> tree = m_dependencyTrees[index];
  for (int l = 0; l < tree->GetLevelCount(); ++l) {
    const TRefPtr<TDependencyLevel> level = tree->GetLevel(l);
    for (int n = 0; n < level->GetNodeCount(); ++n) {
      const uint32_t agentId = level->GetNode(n)->GetAgentId();
      if (agentId == 0) continue;
      const TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(agentId);
      if (agent) agent->SetInDependencyTreeLocked(false);
    }
  }
  LogSystemMessage(TString::Formatted("Dependency tree %s deleted", tree->GetName().CStr()), 0);
  // The thread ends after its current step and then lets its reference go.
  tree->RequestThreadStop();
  m_dependencyTrees.RemoveAt(index);
}

void TTavrixCore::ValidateDependencyTrees() {
  for (int t = 0; t < m_dependencyTrees.GetCount(); ++t) {
    const TRefPtr<TDependencyTree> tree = m_dependencyTrees[t];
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
        for (int other = 0; other < m_dependencyTrees.GetCount(); ++other) {
          if (other == t || !m_dependencyTrees[other]->RemoveAgent(agentId)) continue;
          LogSystemMessage(TString::Formatted("Removed duplicate agent in dependency tree %s",
                                              m_dependencyTrees[other]->GetName().CStr()),
                           static_cast<uint32_t>(-1));
        }
      }
    }
  }
}

void TTavrixCore::ValidateScheduledTests() {
  // Every wait has its time-out; a missed one gives up everything held.
  TListLocks locks(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite},
                                 {TListLocks::kOperatorGroups, TListLocks::kWrite},
                                 {TListLocks::kOperators, TListLocks::kWrite},
                                 {TListLocks::kObjects, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) return;
  IScheduler* events = GetScheduler();
  if (events == nullptr) return;
  events->ValidateReferences();
  for (int i = 0; i < events->GetEventCount(); ++i) {
    if (events->GetEventActionType(i) != IScheduler::kTriggerAgentTest) continue;
    TTavrixObject* object = m_objectStore.FindObject(ReadEventId(events->GetEventParam(i, 0)));
    if (object == nullptr) continue;
    TRefPtr<TTavrixPlugin> agent;
    {
      TReadGuard own(object->GetLock());
      if (own.Lock(kLockTimeoutMs)) agent = object->FindAgent(ReadEventId(events->GetEventParam(i, 1)));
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
