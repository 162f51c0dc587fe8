// The dependency-tree operations of the settings module: storing and reading trees, the
// flattened view the tree page walks, and the node changes. The list locks are taken through
// TListLocks (trees before objects); a tree's own lock only around the change of its levels,
// so the tree's thread is kept waiting for as short a time as possible; an agent's own lock
// last and alone, when its in-tree flag changes.
#include <chrono>
#include <unordered_map>
#include <utility>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TIdCounter.h"
#include "foundation/TNameValue.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "web/ModuleLocks.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

// A form number: its leading digits (0 without any, never below 0).
uint32_t LeadingNumber(const TString& text) {
  const int value = TNameValue("n", text).GetInt();
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

TString Numbered(const char* name, int index) { return TString::Formatted("%s_%d", name, index); }

}  // namespace

bool TSettingsModule::StoreDependencyTree(uint32_t& treeId, const TString& name,
                                          const TString& description, const TString& testTime,
                                          const TString& alarmGeneration, bool active,
                                          bool ignoreDeactivated, bool useTreeAlarmGeneration,
                                          TString& error) {
  const auto apply = [&](TDependencyTree& tree) {
    tree.SetName(name);
    tree.SetDescription(description);
    tree.SetActive(active);
    tree.SetTestTime(LeadingNumber(testTime));
    tree.SetTreeAlarmCount(LeadingNumber(alarmGeneration));
    tree.SetIgnoreDeactivated(ignoreDeactivated);
    tree.SetUseTreeAlarmCount(useTreeAlarmGeneration);
  };
  {
    TListLocks locks(m_context.GetListLocks(),
                     {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    for (int i = 0; i < m_context.GetModel().GetDependencyTreeStore().GetDependencyTreeCount();
         ++i) {
      const TRefPtr<TDependencyTree> other =
          m_context.GetModel().GetDependencyTreeStore().GetDependencyTree(i);
      if (other && other->GetId() != treeId && other->GetName() == name) {
        error = kTreeNameTaken;
        return false;
      }
    }
    if (treeId != 0) {
      const TRefPtr<TDependencyTree> tree =
          m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId);
      if (!tree) {
        error = kTreeDeleted;
        return false;
      }
      TWriteGuard own(tree->GetLock());
      if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
      apply(*tree);
    } else {
      TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
      tree->SetId(GetIdCounter().NextId());
      tree->EnsureFiveLevels();
      apply(*tree);
      m_context.GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
      treeId = tree->GetId();
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::GetDependencyTree(uint32_t treeId, TNameValueList& result, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kRead}});
  const TRefPtr<TDependencyTree> tree = LockAndFind(
      locks,
      [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
      kTreeDeleted, error);
  if (!tree) return false;
  result.AddPair("id", static_cast<int>(tree->GetId()));
  result.AddPair("name", tree->GetName());
  result.AddPair("description", tree->GetDescription());
  result.AddPair("active", tree->IsActive() ? 1 : 0);
  result.AddPair("testtime", static_cast<int>(tree->GetTestTime()));
  result.AddPair("alarmgencount", static_cast<int>(tree->GetTreeAlarmCount()));
  result.AddPair("ignore_deactivated", tree->IgnoresDeactivated() ? 1 : 0);
  result.AddPair("usetreeag", tree->UsesTreeAlarmCount() ? 1 : 0);
  return true;
}

bool TSettingsModule::GetDependencyTreeView(uint32_t treeId, TPropertyRecord& result,
                                            TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kRead},
                                              {TListLocks::kObjects, TListLocks::kRead}});
  const TRefPtr<TDependencyTree> tree = LockAndFind(
      locks,
      [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
      kTreeDeleted, error);
  if (!tree) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto recordHold = [&] {
    m_lastViewObjectLockHold.store(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
  };
  TReadGuard own(tree->GetLock());
  if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
  // The nodes' agents found in one walk over the objects (a search per node would walk them
  // once for every node while the objects lock keeps the tick and the tests waiting).
  const std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> agents = FindNodeAgents(*tree);
  result.AddValue("curlevel", tree->GetCursorLevel());
  result.AddValue("curnode", tree->GetCursorNode());
  for (int l = 0; l < tree->GetLevelCount(); ++l) {
    const TRefPtr<TDependencyLevel> level = tree->GetLevel(l);
    const TRefPtr<TDependencyLevel> next = tree->GetLevel(l + 1);
    TPropertyRecord record;
    const int count = level ? level->GetNodeCount() : 0;
    for (int i = 0; i < count; ++i) {
      const TRefPtr<TDependencyNode> node = level->GetNode(i);
      if (!node) continue;
      const uint32_t agentId = node->GetAgentId();
      if (agentId == 0) {
        record.AddValue(Numbered("agentid", i), 0);
      } else if (const auto found = agents.find(agentId); found != agents.end()) {
        const TRefPtr<TTavrixPlugin>& agent = found->second;
        TReadGuard agentLock(agent->GetLock());
        if (!LockOrFail(agentLock, m_lockTimeoutMs, error)) return false;
        const auto* object = dynamic_cast<const TTavrixObject*>(agent->GetOwner());
        record.AddValue(Numbered("agentid", i), static_cast<int>(agentId));
        record.AddValue(Numbered("agentname", i), agent->GetName());
        record.AddValue(Numbered("parentname", i), object != nullptr ? object->GetName() : "");
        record.AddValue(Numbered("agentstatus", i), static_cast<int>(agent->GetStatus()));
        record.AddValue(Numbered("agentactive", i), agent->IsActive() ? 1 : 0);
        if (object != nullptr) {
          record.AddValue(Numbered("parentobject_id", i), static_cast<int>(object->GetId()));
          record.AddValue(Numbered("parentobject_active", i), object->IsActive() ? 1 : 0);
          record.AddValue(Numbered("parentobject_maintenance", i),
                          object->IsInMaintenance() ? 1 : 0);
          if (const TRefPtr<TNetwork> network =
                  m_context.GetModel().GetObjectStore().FindNetwork(object->GetNetworkId())) {
            record.AddValue(Numbered("parentnetwork_id", i), static_cast<int>(network->GetId()));
            record.AddValue(Numbered("parentnetwork_active", i), network->IsActive() ? 1 : 0);
          }
        }
      }
      record.AddValue(Numbered("nodeid", i), static_cast<int>(node->GetId()));
      record.AddValue(Numbered("nodestatus", i), static_cast<int>(node->GetState()));
      record.AddValue(Numbered("parentid", i), static_cast<int>(node->GetParentId()));
      if (l < TDependencyTree::kPageLevels - 1 && next && next->FindChild(node->GetId(), 0)) {
        record.AddValue(Numbered("nodehaschildren", i), 1);
      }
    }
    record.AddValue("nodecount", count);
    result.AddChild(record);
  }
  own.Unlock();
  recordHold();
  return true;
}

std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> TSettingsModule::FindNodeAgents(
    const TDependencyTree& tree) {
  std::unordered_map<uint32_t, TRefPtr<TTavrixPlugin>> agents;
  for (int l = 0; l < tree.GetLevelCount(); ++l) {
    const TRefPtr<TDependencyLevel> level = tree.GetLevel(l);
    for (int i = 0; level && i < level->GetNodeCount(); ++i) {
      const TRefPtr<TDependencyNode> node = level->GetNode(i);
      if (node && node->GetAgentId() != 0) agents.emplace(node->GetAgentId(), nullptr);
    }
  }
  size_t missing = agents.size();
  for (int o = 0; o < m_context.GetModel().GetObjectStore().GetObjectCount() && missing > 0; ++o) {
    TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(o);
    // As the manager's own search: an object whose lock is not had is passed over.
    TReadGuard objectLock(object->GetLock());
    if (!objectLock.Lock(m_lockTimeoutMs)) continue;
    for (int a = 0; a < object->GetAgentCount(); ++a) {
      TTavrixPlugin* agent = object->GetAgent(a);
      const auto found = agents.find(agent->GetId());
      if (found != agents.end() && !found->second) {
        found->second = TRefPtr<TTavrixPlugin>(agent);
        --missing;
      }
    }
  }
  std::erase_if(agents, [](const auto& entry) { return !entry.second; });
  return agents;
}

bool TSettingsModule::AddDependencyNode(uint32_t treeId, int level, uint32_t parentId,
                                        uint32_t& nodeId, uint32_t agentId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                                {TListLocks::kObjects, TListLocks::kWrite}});
    const TRefPtr<TDependencyTree> tree = LockAndFind(
        locks,
        [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
        kTreeDeleted, error);
    if (!tree) return false;
    // An agent that some tree tests already stays where it is; nothing changes.
    TRefPtr<TTavrixPlugin> agent;
    if (agentId != 0) {
      agent = m_context.GetModel().GetObjectStore().FindPlugin(agentId);
      if (agent) {
        TReadGuard agentLock(agent->GetLock());
        if (!LockOrFail(agentLock, m_lockTimeoutMs, error)) return false;
        if (agent->IsInDependencyTree()) return true;
      }
    }
    uint32_t released = 0;  // the agent the node gave up
    bool taken = false;     // the node took the agent
    {
      TWriteGuard own(tree->GetLock());
      if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
      const bool testedHere = agentId != 0 && tree->ContainsAgent(agentId);
      if (nodeId == 0) {
        // The level first: a refused node flags no agent.
        const TRefPtr<TDependencyLevel> target = tree->GetLevel(level);
        if (!target) {
          error = kLevelDeleted;
          return false;
        }
        TRefPtr<TDependencyNode> node =
            MakeRef<TDependencyNode>(GetIdCounter().NextId(), parentId, testedHere ? 0 : agentId);
        target->AddNode(node.Get());
        nodeId = node->GetId();
        taken = !testedHere && agentId != 0;
      } else {
        const TRefPtr<TDependencyNode> node = tree->FindNode(nodeId);
        if (!node) {
          error = kNodeDeleted;
          return false;
        }
        if (testedHere) return true;
        released = node->GetAgentId();
        node->SetAgentId(agentId);
        taken = agentId != 0;
      }
    }
    if (taken && agent) agent->SetInDependencyTreeLocked(true);
    if (released != 0 && released != agentId) ClearAgentFlags({released});
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::AddChildNode(uint32_t treeId, uint32_t parentId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(),
                     {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
    const TRefPtr<TDependencyTree> tree = LockAndFind(
        locks,
        [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
        kTreeDeleted, error);
    if (!tree) return false;
    TWriteGuard own(tree->GetLock());
    if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
    int levelIndex = -1;
    const TRefPtr<TDependencyNode> parent = tree->FindNode(parentId, &levelIndex);
    if (!parent) {
      error = kParentNodeDeleted;
      return false;
    }
    const TRefPtr<TDependencyLevel> below = tree->GetLevel(levelIndex + 1);
    if (!below) {
      error = kLevelDeleted;
      return false;
    }
    TRefPtr<TDependencyNode> node =
        MakeRef<TDependencyNode>(GetIdCounter().NextId(), parent->GetId(), 0);
    below->AddNode(node.Get());
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::SetNodeHidden(uint32_t treeId, uint32_t nodeId, bool show, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kRead}});
  const TRefPtr<TDependencyTree> tree = LockAndFind(
      locks,
      [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
      kTreeDeleted, error);
  if (!tree) return false;
  // The hidden word is the page's alone, so the tree's own lock keeps two pages apart.
  TWriteGuard own(tree->GetLock());
  if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
  const TRefPtr<TDependencyNode> node = tree->FindNode(nodeId);
  if (!node) {
    error = kNodeDeleted;
    return false;
  }
  node->SetState(show ? node->GetState() & ~1u : node->GetState() | 1u);
  return true;
}

bool TSettingsModule::DeleteNode(uint32_t treeId, uint32_t nodeId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                                {TListLocks::kObjects, TListLocks::kWrite}});
    const TRefPtr<TDependencyTree> tree = LockAndFind(
        locks,
        [&] { return m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId); },
        kTreeDeleted, error);
    if (!tree) return false;
    std::vector<uint32_t> agentIds;
    {
      TWriteGuard own(tree->GetLock());
      if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
      int levelIndex = -1;
      const TRefPtr<TDependencyNode> node = tree->FindNode(nodeId, &levelIndex);
      if (!node) return true;
      DeleteNodeChildren(*node, levelIndex + 1, *tree, agentIds);
      const TRefPtr<TDependencyLevel> level = tree->GetLevel(levelIndex);
      level->RemoveNodeAt(level->IndexOfNode(nodeId));
      if (node->GetAgentId() != 0) agentIds.push_back(node->GetAgentId());
    }
    ClearAgentFlags(agentIds);
  }
  m_context.SaveSettings(false);
  return true;
}

void TSettingsModule::DeleteNodeChildren(const TDependencyNode& parent, int levelIndex,
                                         TDependencyTree& tree, std::vector<uint32_t>& agentIds) {
  const TRefPtr<TDependencyLevel> level = tree.GetLevel(levelIndex);
  if (!level) return;
  const TRefPtr<TDependencyLevel> next = tree.GetNextLevel(level.Get());
  for (int i = 0; i < level->GetNodeCount();) {
    const TRefPtr<TDependencyNode> node = level->GetNode(i);
    if (!node || node->GetParentId() != parent.GetId()) {
      ++i;
      continue;
    }
    if (next && next->FindChild(node->GetId(), 0)) {
      DeleteNodeChildren(*node, levelIndex + 1, tree, agentIds);
    }
    level->RemoveNodeAt(i);
    if (node->GetAgentId() != 0) agentIds.push_back(node->GetAgentId());
  }
}

void TSettingsModule::ClearAgentFlags(const std::vector<uint32_t>& agentIds) {
  for (const uint32_t agentId : agentIds) {
    if (m_context.GetModel().GetDependencyTreeStore().FindDependencyTreeOfAgent(agentId)) continue;
    if (const TRefPtr<TTavrixPlugin> agent =
            m_context.GetModel().GetObjectStore().FindPlugin(agentId)) {
      agent->SetInDependencyTreeLocked(false);
    }
  }
}

bool TSettingsModule::DeleteDependencyTree(uint32_t treeId, TString& error) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                                {TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().DeleteDependencyTree(treeId);
  }
  m_context.SaveSettings(false);
  return true;
}

}  // namespace ov
