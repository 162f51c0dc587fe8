// The object module's remaining operations: the newest log texts, deleting many objects and
// agents at once, the import of host lines, a dependency tree made from a host's agents,
// test now, the autoscan cancel, the system switches, and an agent's charts and statistics
// form page. Each takes the manager's locks in their one order with the module's time-out.
#include <algorithm>
#include <chrono>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
#include "core/TLogFanOut.h"
#include "core/TLogEntry.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "core/TXmlSystemLog.h"
#include "foundation/TIdCounter.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

namespace {

// A decimal item: its leading digits, 0 when it has none (a value too large wraps as the
// 32-bit id it could never match).
uint32_t LeadingNumber(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// The items of a "," separated list; a trailing "," makes no empty last item.
std::vector<std::string_view> SplitItems(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    items.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return items;
}

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

namespace {

// One log line as the pages show it: "year-mm-dd hh:mm:ss", "network - object - agent" and
// the message, each appended to its list.
void AddLogEntryText(const TLogEntry& entry, TPtrArray<TString>& times,
                     TPtrArray<TString>& sources, TPtrArray<TString>& messages) {
  times.Add(TString::Formatted("%s-%s-%s %s:%s:%s", entry.m_year.CStr(), entry.m_month.CStr(),
                               entry.m_day.CStr(), entry.m_hour.CStr(), entry.m_minute.CStr(),
                               entry.m_second.CStr()));
  sources.Add(TString::Formatted("%s - %s - %s", entry.m_networkName.CStr(),
                                 entry.m_objectName.CStr(), entry.m_agentName.CStr()));
  messages.Add(entry.m_message);
}

}  // namespace

void TObjectModule::GetLogEntryText(TPtrArray<TString>& times, TPtrArray<TString>& sources,
                                    TPtrArray<TString>& messages, TPtrArray<int32_t>& groupIds,
                                    const TString& operatorLogin, int maximum, int kind) {
  uint32_t filterId = 0;
  {
    TListLocks operators(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
    if (!operators.Lock(m_lockTimeoutMs)) return;
    const TOperator* op =
        m_context.GetModel().GetOperatorStore().FindOperatorByName(operatorLogin.CStr());
    if (op == nullptr) return;
    // Only an operator kept to his own objects is kept to his groups' entries.
    if ((op->GetRights() & TOperator::kRightOwnObjects) != 0) filterId = op->GetId();
  }
  TXmlSystemLog::TEntryList entries;
  m_context.GetLogEntries(entries, filterId, kind);
  int taken = 0;
  for (int i = entries.GetCount() - 1; i >= 0 && taken < maximum; --i, ++taken) {
    const TLogEntry& entry = *entries[i];
    AddLogEntryText(entry, times, sources, messages);
    groupIds.Add(entry.m_operatorGroupId);
  }
}

bool TObjectModule::SearchLog(const TString& from, const TString& to, const TString& text,
                              const TString& operatorLogin, bool ownObjectsOnly,
                              TPtrArray<TString>& times, TPtrArray<TString>& sources,
                              TPtrArray<TString>& messages, size_t& matchCount) {
  std::set<int32_t> own;
  TXmlSystemLog::TSearchScope scope;
  if (ownObjectsOnly) {
    if (!m_context.GetModel().GetObjectIdsOfOperator(operatorLogin.CStr(), own)) return false;
    scope.objectIds = &own;
  }
  TXmlSystemLog::TEntryList entries;
  if (!m_context.GetLog().GetXmlLog().MakeReader()->Search(
          &entries, from.CStr(), to.CStr(), text.CStr(), nullptr, nullptr, nullptr, &scope)) {
    return false;
  }
  matchCount = scope.matchCount;
  for (const TRefPtr<TLogEntry>& entry : entries) {
    AddLogEntryText(*entry, times, sources, messages);
  }
  return true;
}

bool TObjectModule::DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                                           const TString& operatorLogin, uint32_t access,
                                           bool ownObjectsOnly, TString& error) {
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  const bool deleteObjects = (access & TOperator::kRightObjectsWrite) != 0;
  const bool deleteAgents = (access & TOperator::kRightAgentsWrite) != 0;

  std::vector<TRefPtr<TTavrixObject>> owners;
  std::vector<uint32_t> agentIds;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    std::vector<uint32_t> doomed;
    if (deleteObjects) {
      for (std::string_view item : SplitItems(objectIds.View())) {
        const TTavrixObject* object =
            m_context.GetModel().GetObjectStore().FindObject(LeadingNumber(item));
        if (object == nullptr) continue;
        if (ownObjectsOnly && !Contains(groupIds, object->GetOperatorGroupId())) continue;
        doomed.push_back(object->GetId());
      }
    }
    if (deleteAgents) {
      for (std::string_view item : SplitItems(agents.View())) {
        const size_t underscore = item.find('_');
        if (underscore == std::string_view::npos) continue;
        if (TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(
                LeadingNumber(item.substr(0, underscore)))) {
          owners.emplace_back(object);
        }
        const uint32_t agentId = LeadingNumber(item.substr(underscore + 1));
        if (agentId != 0) agentIds.push_back(agentId);
      }
    }
    for (uint32_t id : doomed) m_context.GetModel().RemoveObject(id);
  }

  // The manager's removal takes the trees, objects and reports locks itself, so each agent is
  // only looked for here (the object's own lock, reader) and removed once that is released.
  for (uint32_t agentId : agentIds) {
    for (const TRefPtr<TTavrixObject>& object : owners) {
      {
        TReadGuard own(object->GetLock());
        if (!own.Lock(m_lockTimeoutMs)) continue;
        if (!object->FindAgent(agentId)) continue;
        if (ownObjectsOnly && !Contains(groupIds, object->GetOperatorGroupId())) continue;
      }
      if (m_context.GetModel().RemoveAgent(object->GetId(), agentId)) break;
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::ImportObjects(const TString& text, TString& error) {
  TString report;
  const bool added = m_context.ImportObjects(text.CStr(), false, report);
  error = report;
  return added;
}

TRefPtr<TTavrixPlugin> TObjectModule::FindAgentOfObject(uint32_t objectId, uint32_t agentId,
                                                        TString& error) {
  TRefPtr<TTavrixObject> object;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    object = TRefPtr<TTavrixObject>(LockAndFindObject(model, objectId, error));
  }
  if (!object) return nullptr;
  TReadGuard own(object->GetLock());
  if (!own.Lock(m_lockTimeoutMs)) {
    error = kLocked;
    return nullptr;
  }
  TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) error = kAgentDeleted;
  return agent;
}

bool TObjectModule::TestAgentNow(uint32_t objectId, uint32_t agentId, TString& error) {
  const TRefPtr<TTavrixPlugin> agent = FindAgentOfObject(objectId, agentId, error);
  if (!agent) return false;
  // The tick reads the last test time under the agent's own lock.
  TWriteGuard own(agent->GetLock());
  if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
  // The request would wait unseen: the tick passes a switched-off agent by.
  if (!agent->IsActive()) {
    error = kAgentSwitchedOff;
    return false;
  }
  agent->RequestImmediateTest();
  return true;
}

bool TObjectModule::CancelAutoscan() {
  if (!m_context.IsAutoScanRunning()) return false;
  m_context.CancelAutoScan();
  return true;
}

IAgentContext* TObjectModule::GetEnumerationContext() { return &m_context.GetAgentContext(); }

bool TObjectModule::CreateDependencyTree(const TNameValueList& form, uint32_t, TString& error) {
  TString name;
  if (form.FindNth("lstTree", 0) == nullptr || form.FindNth("objectid", 0) == nullptr ||
      form.FindNth("lstAgents", 0) == nullptr || !form.GetTrimmedValue("txtTreeName", &name)) {
    return false;
  }
  const uint32_t treeId = static_cast<uint32_t>(form.GetInt("lstTree"));
  const uint32_t objectId = static_cast<uint32_t>(form.GetInt("objectid"));
  const uint32_t rootId = static_cast<uint32_t>(form.GetInt("lstAgents"));
  std::vector<uint32_t> childIds;
  for (int n = 0; const TNameValue* child = form.FindNth("lstChilds", n); ++n) {
    const uint32_t id = static_cast<uint32_t>(child->GetInt());
    if (id != rootId && !Contains(childIds, id)) childIds.push_back(id);
  }

  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                                {TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
    TRefPtr<TDependencyTree> tree;
    if (treeId != 0) {
      tree = m_context.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId);
      if (!tree) {
        error = kTreeDeleted;
        return false;
      }
    }
    TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(objectId);
    if (object == nullptr) {
      error = kObjectDeleted;
      return false;
    }
    // Every agent is checked before anything changes, so a refused form leaves no empty tree,
    // no half of the children and no flag behind.
    std::vector<uint32_t> ids{rootId};
    ids.insert(ids.end(), childIds.begin(), childIds.end());
    std::vector<TRefPtr<TTavrixPlugin>> chosen;
    {
      TReadGuard own(object->GetLock());
      if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
      for (uint32_t id : ids) {
        TRefPtr<TTavrixPlugin> agent = object->FindAgent(id);
        if (!agent) {
          error = kAgentDeleted;
          return false;
        }
        TReadGuard agentLock(agent->GetLock());
        if (!LockOrFail(agentLock, m_lockTimeoutMs, error)) return false;
        if (agent->IsInDependencyTree() ||
            m_context.GetModel().GetDependencyTreeStore().FindDependencyTreeOfAgent(id)) {
          error = TString::Formatted(kAgentInTree, agent->GetName().CStr());
          return false;
        }
        chosen.push_back(std::move(agent));
      }
    }
    const bool newTree = !tree;
    if (newTree) {
      tree = MakeRef<TDependencyTree>(m_context.GetClock().SystemSeconds());
      tree->SetId(GetIdCounter().NextId());
      tree->SetName(name);
    }
    {
      TWriteGuard treeLock(tree->GetLock());
      if (!LockOrFail(treeLock, m_lockTimeoutMs, error)) return false;
      // Only empty levels are added: the root's level and the one below must exist.
      tree->EnsureFiveLevels();
      const TRefPtr<TDependencyNode> root =
          MakeRef<TDependencyNode>(GetIdCounter().NextId(), 0, rootId);
      root->SetObjectId(objectId);
      tree->GetLevel(0)->AddNode(root.Get());
      const TRefPtr<TDependencyLevel> below = tree->GetLevel(1);
      for (uint32_t id : childIds) {
        const TRefPtr<TDependencyNode> node =
            MakeRef<TDependencyNode>(GetIdCounter().NextId(), root->GetId(), id);
        node->SetObjectId(objectId);
        below->AddNode(node.Get());
      }
    }
    if (newTree) m_context.GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
    for (const TRefPtr<TTavrixPlugin>& agent : chosen) agent->SetInDependencyTreeLocked(true);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::GetSystemSwitches(bool& testingOff, bool& actionsOff, bool& shuttingDown,
                                      bool& statisticsOff) {
  if (m_context.IsTestingDisabled()) testingOff = true;
  if (m_context.AreActionsDisabled()) actionsOff = true;
  if (!m_context.IsRunning()) shuttingDown = true;
  if (m_context.IsStatisticsDisabled()) statisticsOff = true;
  return true;
}

bool TObjectModule::GetAgentGraphs(uint32_t objectId, uint32_t agentId,
                                   TPtrArray<std::vector<uint8_t>>& images,
                                   TPtrArray<uint32_t>& sizes, TNameValueList& records,
                                   TString& error) {
  TRefPtr<TTavrixObject> object;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    object = TRefPtr<TTavrixObject>(m_context.GetModel().GetObjectStore().FindObject(objectId));
  }
  if (!object) return false;
  TReadGuard own(object->GetLock());
  if (!own.Lock(m_lockTimeoutMs)) return false;
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) return false;
  TPropertyRecord charts;
  agent->GetStatisticsCharts(images, sizes, charts, -1, TTavrixPlugin::kChartWidth,
                             TTavrixPlugin::kChartHeight, true);
  for (int i = 0; i < charts.GetChildCount(); ++i) {
    records.GetRecords().AddTail(*charts.GetChild(i));
  }
  return true;
}

bool TObjectModule::AddAgentStatisticsFields(uint32_t objectId, uint32_t agentId,
                                             TPropertyPageList* pages, TString& error) {
  TRefPtr<TTavrixObject> object;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    object = TRefPtr<TTavrixObject>(m_context.GetModel().GetObjectStore().FindObject(objectId));
  }
  if (!object) return false;
  TReadGuard own(object->GetLock());
  if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) return false;
  agent->AddStatisticsFields(pages);
  return true;
}

}  // namespace ov
