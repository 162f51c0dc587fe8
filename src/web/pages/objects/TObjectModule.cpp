#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectModule.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/IHttpServer.h"
#include "core/IOperatorModule.h"
#include "core/IReportModule.h"
#include "core/IScheduler.h"
#include "core/ISettingsModule.h"
#include "core/ITipList.h"
#include "core/TAgentRegistry.h"
#include "core/TAgentValueSet.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TReadGuard.h"
#include "web/PageUtil.h"
#include "web/TSortRow.h"

namespace ov {

namespace {

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Status mask of the agent list: 0 lists every agent, else any matching bit lists it.
bool MatchesMask(uint32_t mask, uint32_t status, bool active) {
  if (mask == 0) return true;
  return ((mask & 0x1) != 0 && status == 3) || ((mask & 0x4) != 0 && status == 2) ||
         ((mask & 0x2) != 0 && !active);
}

// What the type tree keeps of an agent and of its object until every lock is released.
struct TAgentCopy {
  TString name;
  TString typeName;
  uint32_t status = 0;
  uint32_t id = 0;
  bool active = false;
  TString nextUpdate;
  TString alarmCount;
  TString testCompleted;
  TString uptime;
};

struct TObjectCopy {
  TString name;
  uint32_t id = 0;
  uint32_t networkId = 0;
  bool maintenance = false;
  bool active = false;
  bool networkActive = false;
  std::vector<TAgentCopy> agents;
};

}  // namespace

TObjectModule::TObjectModule(IPageContext& context, uint32_t lockTimeoutMs)
    : m_context(context), m_lockTimeoutMs(lockTimeoutMs) {}

bool TObjectModule::CollectGroupIds(const TString& operatorLogin, std::vector<uint32_t>& ids,
                                    TString& error) {
  TPtrArray<TRefPtr<TOperatorGroup>> groups;
  if (!GetOperatorGroupsOfUser(operatorLogin, groups, error)) return false;
  for (const TRefPtr<TOperatorGroup>& group : groups) ids.push_back(group->GetId());
  return true;
}

bool TObjectModule::GetOperatorGroupsOfUser(const TString& operatorLogin,
                                            TPtrArray<TRefPtr<TOperatorGroup>>& groups,
                                            TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!locks.Lock(m_lockTimeoutMs)) {
    error = kNoUserInformation;
    return false;
  }
  const TOperator* op =
      m_context.GetModel().GetOperatorStore().FindOperatorByName(operatorLogin.CStr());
  if (op == nullptr) {
    error = kNoUserInformation;
    return false;
  }
  const uint32_t operatorId = op->GetId();
  for (int n = 0;; ++n) {
    TOperatorGroup* group =
        m_context.GetModel().GetOperatorStore().GetOperatorGroupOfOperator(operatorId, n);
    if (group == nullptr) break;
    groups.Add(TRefPtr<TOperatorGroup>(group));
  }
  return true;
}

const char* TObjectModule::GetSortColumnName(int sortColumn, bool& numeric) {
  static const char* const kColumns[] = {
      "name",         "parentname",     "status",
      "type",         "alarmcount",     "uptime_seconds",
      "nextupdate_seconds", "uptimestat_uptime_percent", "uptimestat_downtime_percent",
      "uptimestat_unknown_percent"};
  numeric = sortColumn >= 4 && sortColumn <= 9;
  if (sortColumn < 0 || sortColumn > 9) return "name";
  return kColumns[sortColumn];
}

bool TObjectModule::GetAgentList(TNameValueList& result, uint32_t statusMask,
                                 const TString& operatorLogin, bool ownObjectsOnly,
                                 int sortColumn, bool group, TString& error) {
  return GetAgentListValues(result, statusMask, operatorLogin, ownObjectsOnly, sortColumn, group,
                            TAgentValueSet::All(), error);
}

struct TObjectModule::TListedAgents {
  struct TObject {
    TRefPtr<TTavrixObject> object;
    TString name;
    bool networkActive;
    // The object's network as read with the list, for its agents' rows.
    TTavrixPlugin::TNetworkState network;
  };
  struct TAgent {
    const TObject* entry;
    bool maintenance;
    bool objectActive;
    TRefPtr<TTavrixPlugin> agent;
  };
  // The agents point into `objects`, which is not changed once they are made (a move keeps
  // the addresses).
  std::vector<TObject> objects;
  std::vector<TAgent> agents;
  // The pair the list is sorted by, and whether as a number.
  const char* column = nullptr;
  bool numeric = false;
};

bool TObjectModule::CollectListedAgents(const TString& operatorLogin, bool ownObjectsOnly,
                                        int sortColumn, TListedAgents& listed, TString& error) {
  listed.column = GetSortColumnName(sortColumn, listed.numeric);
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    const THoldTimer held(m_lastModelLockHold);
    std::vector<TObjectStore::TObjectView> views;
    m_context.GetModel().GetObjectStore().GetObjectViews(views,
                                                         ownObjectsOnly ? &groupIds : nullptr);
    listed.objects.reserve(views.size());
    for (TObjectStore::TObjectView& view : views) {
      const bool networkActive = view.network && view.network->IsActive();
      TTavrixPlugin::TNetworkState network;
      network.id = view.object->GetNetworkId();
      network.found = static_cast<bool>(view.network);
      network.active = networkActive;
      listed.objects.push_back(
          {std::move(view.object), std::move(view.name), networkActive, network});
    }
  }
  for (const TListedAgents::TObject& entry : listed.objects) {
    TTavrixObject& object = *entry.object;
    const bool maintenance = object.IsInMaintenance();
    const bool objectActive = object.IsActive();
    TReadGuard objectLock(object.GetLock());
    if (!objectLock.Lock(m_lockTimeoutMs)) continue;
    for (int a = 0; a < object.GetAgentCount(); ++a) {
      listed.agents.push_back(
          {&entry, maintenance, objectActive, TRefPtr<TTavrixPlugin>(object.GetAgent(a))});
    }
  }
  return true;
}

namespace {

// What one agent's row reads of its state, under the agent's lock.
struct TAgentState {
  bool listed = false;
  uint32_t status = 0;
  bool active = false;
  bool inTree = false;
};

// Reads the agent under its lock: whether the mask lists it and its state, and then, for a
// listed agent, `read(agent)` under the lock. An agent held elsewhere past the time-out is
// still listed when every agent is asked for, so it does not vanish from the list: its row
// lacks the values only the agent gives and shows as switched off. Its state is unknown, so
// no state filter lists it.
template <typename TRead>
TAgentState ReadListed(TTavrixPlugin& agent, uint32_t statusMask, uint32_t timeoutMs,
                       TRead&& read) {
  TAgentState state;
  TReadGuard agentLock(agent.GetLock());
  const bool locked = agentLock.Lock(timeoutMs);
  state.listed = locked ? MatchesMask(statusMask, agent.GetStatus(), agent.IsActive())
                        : statusMask == 0;
  if (!state.listed || !locked) return state;
  state.status = agent.GetStatus();
  state.active = agent.IsActive();
  state.inTree = agent.IsInDependencyTree();
  read(agent);
  return state;
}

// ReadListed appending the wanted values to `record`.
TAgentState ReadListedAgent(TTavrixPlugin& agent, uint32_t statusMask,
                            const TAgentValueSet& wanted, TPropertyRecord& record,
                            uint32_t timeoutMs) {
  return ReadListed(agent, statusMask, timeoutMs,
                    [&](TTavrixPlugin& listed) { listed.FillSelectedValues(record, wanted); });
}

// ReadListedAgent for a sort key: the agent's pair of the sort column (`column`, one of
// `key`), appended to `keys` when the agent has it. The names, kinds and alarm counts (the
// common sorts) are read straight from the agent, as FillSelectedValues writes them; the
// other columns through it.
TAgentState ReadListedKey(TTavrixPlugin& agent, uint32_t statusMask, const TString& column,
                          const TAgentValueSet& key, std::vector<TNameValue>& keys,
                          uint32_t timeoutMs) {
  return ReadListed(agent, statusMask, timeoutMs, [&](TTavrixPlugin& listed) {
    if (column == "name") {
      keys.emplace_back(column, listed.GetName());
    } else if (column == "type") {
      keys.emplace_back(column, listed.GetTypeName());
    } else if (column == "alarmcount") {
      keys.emplace_back(column, TString::Decimal(listed.GetAlarmCount()));
    } else {
      TPropertyRecord read;
      listed.FillSelectedValues(read, key);
      if (const TNameValue* pair = read.FindNth(column.CStr(), 0)) keys.push_back(*pair);
    }
  });
}

// The order of the status column: the status, 10 when switched off, 20 in maintenance.
int StatusSortOf(const TAgentState& state, bool maintenance) {
  if (maintenance) return 20;
  return state.active ? static_cast<int>(state.status) : 10;
}

// The pairs a list row gets from the module, after the agent's own.
template <typename TItem>
void AddListedObjectValues(TPropertyRecord& record, const TItem& item, const TAgentState& state) {
  record.AddValue("objectname", item.entry->name);
  record.AddValue("networkactive", item.entry->networkActive ? 1 : 0);
  record.AddValue("hasdependency", state.inTree ? 1 : 0);
  record.AddValue("status_sort", StatusSortOf(state, item.maintenance));
  record.AddValue("objectid", static_cast<int>(item.entry->object->GetId()));
  record.AddValue("objectmaintenance", item.maintenance ? 1 : 0);
  record.AddValue("objectactive", item.objectActive ? 1 : 0);
  record.AddValue("networkid", static_cast<int>(item.entry->object->GetNetworkId()));
}

}  // namespace

bool TObjectModule::GetAgentListValues(TNameValueList& result, uint32_t statusMask,
                                       const TString& operatorLogin, bool ownObjectsOnly,
                                       int sortColumn, bool group, const TAgentValueSet& values,
                                       TString& error) {
  TListedAgents listed;
  if (!CollectListedAgents(operatorLogin, ownObjectsOnly, sortColumn, listed, error)) return false;
  // The rows are compared by the sort column, so the agent gives it whatever the page reads.
  TAgentValueSet wanted = values;
  wanted.Add(listed.column);
  // The rows are made in place (a record of template values is large, so it is not copied
  // more than needed).
  TPtrArray<TSortRow> rows;
  rows.SetCapacity(static_cast<int>(listed.agents.size()) + 1);
  TPropertyRecord unsorted;
  for (const TListedAgents::TAgent& item : listed.agents) {
    TPropertyRecord* record = &unsorted;
    if (sortColumn != -1) {
      rows.Add(TSortRow());
      TSortRow& row = rows.GetAt(rows.GetCount() - 1);
      row.numeric = listed.numeric;
      row.column = listed.column;
      record = &row.record;
    } else {
      unsorted = TPropertyRecord();
    }
    const TAgentState state =
        ReadListedAgent(*item.agent, statusMask, wanted, *record, m_lockTimeoutMs);
    if (!state.listed) {
      if (sortColumn != -1) rows.RemoveAt(rows.GetCount() - 1);
      continue;
    }
    AddListedObjectValues(*record, item, state);
    // A sorted list is written into the result by the sort itself.
    if (sortColumn == -1) result.GetRecords().AddTail(std::move(unsorted));
  }
  if (sortColumn != -1) SortRowsByStatus(rows, "status_sort", result, group);
  return true;
}

namespace {

// The listed agents in list order; a row's values are read when the row is asked for.
template <typename TListed>
class TListedAgentRows final : public TObjectPages::TAgentRows {
 public:
  TListedAgentRows(TListed listed, std::vector<int> order, const TAgentValueSet& values,
                   uint32_t timeoutMs)
      : m_listed(std::move(listed)), m_order(std::move(order)), m_values(values),
        m_timeoutMs(timeoutMs) {}
  int GetCount() const override { return static_cast<int>(m_order.size()); }
  void FillRow(int index, TPropertyRecord& record) const override {
    const auto& item = m_listed.agents[static_cast<size_t>(m_order[static_cast<size_t>(index)])];
    // Listed already: the state read now only decides the values shown.
    const TAgentState state = ReadListedAgent(*item.agent, 0, m_values, record, m_timeoutMs);
    AddListedObjectValues(record, item, state);
  }
  void FillListRow(int index, TListRow& row) const override {
    const auto& item = m_listed.agents[static_cast<size_t>(m_order[static_cast<size_t>(index)])];
    {
      TTavrixPlugin& agent = *item.agent;
      TReadGuard agentLock(agent.GetLock());
      row.agentRead = agentLock.Lock(m_timeoutMs);
      if (row.agentRead) agent.FillListValues(row.agent, m_now, &item.entry->network);
    }
    // As AddListedObjectValues gives them.
    row.objectName = item.entry->name.View();
    row.objectId = static_cast<int>(item.entry->object->GetId());
    row.objectNetworkId = static_cast<int>(item.entry->object->GetNetworkId());
    row.objectNetworkActive = item.entry->networkActive;
    row.objectMaintenance = item.maintenance;
    row.objectActive = item.objectActive;
  }

 private:
  TListed m_listed;
  std::vector<int> m_order;
  TAgentValueSet m_values;
  uint32_t m_timeoutMs;
  // The page's one instant (see FillListValues), read at its first row.
  mutable int64_t m_now = -1;
};

}  // namespace

bool TObjectModule::GetAgentListRows(std::unique_ptr<TAgentRows>& rows, uint32_t statusMask,
                                     const TString& operatorLogin, bool ownObjectsOnly,
                                     int sortColumn, bool group, const TAgentValueSet& values,
                                     TString& error) {
  TListedAgents listed;
  if (!CollectListedAgents(operatorLogin, ownObjectsOnly, sortColumn, listed, error)) return false;
  // Each agent gives only its sort key now, compared as GetAgentListValues compares it (by
  // StatusSortOrder, the order SortRowsByStatus gives, without a record per row).
  TAgentValueSet key;
  key.Add(listed.column);
  std::vector<int> order;
  std::vector<int> listedIndex;
  std::vector<TNameValue> keys;
  std::vector<TStatusSortRow> sortRows;
  if (sortColumn != -1) {
    listedIndex.reserve(listed.agents.size());
    keys.reserve(listed.agents.size());
    sortRows.reserve(listed.agents.size());
  }
  const TString column(listed.column);
  for (size_t i = 0; i < listed.agents.size(); ++i) {
    const TListedAgents::TAgent& item = listed.agents[i];
    if (sortColumn == -1) {
      TPropertyRecord none;
      if (ReadListedAgent(*item.agent, statusMask, TAgentValueSet(), none, m_lockTimeoutMs)
              .listed) {
        order.push_back(static_cast<int>(i));
      }
      continue;
    }
    const size_t keyCount = keys.size();
    const TAgentState state =
        ReadListedKey(*item.agent, statusMask, column, key, keys, m_lockTimeoutMs);
    if (!state.listed) continue;
    TStatusSortRow row;
    row.statusSort = StatusSortOf(state, item.maintenance);
    // Never moved: room for every row was taken above.
    if (keys.size() > keyCount) row.value = &keys.back();
    sortRows.push_back(row);
    listedIndex.push_back(static_cast<int>(i));
  }
  if (sortColumn != -1) {
    order.reserve(sortRows.size());
    for (const int r : StatusSortOrder(sortRows, column, listed.numeric, group)) {
      order.push_back(listedIndex[static_cast<size_t>(r)]);
    }
  }
  rows = std::make_unique<TListedAgentRows<TListedAgents>>(std::move(listed), std::move(order),
                                                           values, m_lockTimeoutMs);
  return true;
}

bool TObjectModule::GetAgentStatusList(uint32_t objectId, TNameValueList& result,
                                       const TAgentValueSet& values, TString& error) {
  // The rows are sorted by name within their status, so the agent gives both.
  TAgentValueSet wanted = values;
  wanted.Add("name");
  wanted.Add("status");
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return false;
  TReadGuard objectLock(object->GetLock());
  if (!LockOrFail(objectLock, m_lockTimeoutMs, error)) return false;
  TPtrArray<TSortRow> rows;
  for (int a = 0; a < object->GetAgentCount(); ++a) {
    TTavrixPlugin* agent = object->GetAgent(a);
    TSortRow row;
    row.column = "name";
    {
      TReadGuard agentLock(agent->GetLock());
      if (!agentLock.Lock(m_lockTimeoutMs)) continue;
      // An agent being edited is not shown until its edit ends.
      if (agent->IsEditLocked()) continue;
      agent->FillSelectedValues(row.record, wanted);
    }
    rows.Add(std::move(row));
  }
  objectLock.Unlock();
  if (rows.GetCount() > 0) SortRowsByStatus(rows, "status", result, true);
  return true;
}

bool TObjectModule::GetAgentsByType(TNameValueList& result, const TString& operatorLogin,
                                    bool ownObjectsOnly, TString& error,
                                    const std::function<bool(int)>& showAgents) {
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;

  // The kinds first: whether a kind shows its agents decides how much is read of each agent.
  // A folded tree then costs what it shows, not a page's values for every agent.
  struct TKind {
    TString shortName;
    TString icon;
    int typeId;
    bool shown;
  };
  std::vector<TKind> kindList;
  // What a kind line shows, summed over the agents of one short name; and whether some kind
  // of the name lists its agents, which are then copied.
  struct TSummary {
    bool shown = false;
    int count = 0;
    int kindStatus = 1;
    bool kindDisabled = true;
    uint32_t worst = 1;
    bool anyActive = false;
  };
  std::unordered_map<std::string, TSummary> byKind;
  {
    TPtrArray<TClassRecord*> kinds;
    TAgentRegistry::ListAgentKinds(GetClassRegistry(), kinds, false);
    int typeId = 1;
    for (TClassRecord* kind : kinds) {
      TTavrixPlugin* made =
          TAgentRegistry::CreateAgent(GetClassRegistry(), kind->className, nullptr);
      if (made == nullptr) continue;
      const TRefPtr<TTavrixPlugin> probe(made);
      const bool shown = !showAgents || showAgents(typeId);
      kindList.push_back({probe->GetTypeName(), probe->GetIcon(), typeId++, shown});
      // Two classes may share a short name; each of their kinds lists the agents of both.
      TSummary& summary = byKind[kindList.back().shortName.Str()];
      summary.shown = summary.shown || shown;
    }
  }

  std::vector<TObjectCopy> objects;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    const THoldTimer held(m_lastModelLockHold);
    TPropertyRecord scratch;
    // The four values a kind's agent row shows; the agent's others are not built.
    static const TAgentValueSet kRowValues =
        TAgentValueSet::Of({"nextupdate", "alarmcount", "testcompleted", "uptime"});
    for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
      if (ownObjectsOnly && !Contains(groupIds, object->GetOperatorGroupId())) continue;
      TObjectCopy copy;
      copy.name = object->GetName();
      copy.id = object->GetId();
      const TRefPtr<TNetwork> network =
          m_context.GetModel().GetObjectStore().FindNetwork(object->GetNetworkId());
      copy.networkId = network ? network->GetId() : 0;
      copy.networkActive = network && network->IsActive();
      copy.maintenance = object->IsInMaintenance();
      copy.active = object->IsActive();
      TReadGuard objectLock(object->GetLock());
      if (!LockOrFail(objectLock, m_lockTimeoutMs, error)) return false;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        TReadGuard agentLock(agent->GetLock());
        if (!agentLock.Lock(m_lockTimeoutMs)) continue;
        const TString typeName = agent->GetTypeName();
        const auto kind = byKind.find(typeName.Str());
        // An agent of no listed kind shows nowhere.
        if (kind == byKind.end()) continue;
        TSummary& summary = kind->second;
        const uint32_t status = agent->GetStatus();
        const bool active = agent->IsActive();
        ++summary.count;
        if (!active) {
          summary.kindDisabled = false;
        } else if (status == 3) {
          summary.kindStatus = 3;
        } else if (status == 2 && summary.kindStatus == 1) {
          summary.kindStatus = 2;
        }
        summary.worst = std::max(summary.worst, status);
        summary.anyActive = summary.anyActive || active;
        // The agents of folded kinds are only counted.
        if (!summary.shown) continue;
        TAgentCopy agentCopy;
        agentCopy.typeName = typeName;
        agentCopy.status = status;
        agentCopy.id = agent->GetId();
        agentCopy.active = active;
        agentCopy.name = agent->GetName();
        scratch = TPropertyRecord();
        agent->FillSelectedValues(scratch, kRowValues);
        agentCopy.nextUpdate = scratch.GetText("nextupdate");
        agentCopy.alarmCount = scratch.GetText("alarmcount");
        agentCopy.testCompleted = scratch.GetText("testcompleted");
        agentCopy.uptime = scratch.GetText("uptime");
        copy.agents.push_back(std::move(agentCopy));
      }
      objects.push_back(std::move(copy));
    }
  }

  // The listed agents of each short name in the model's order, found once rather than per kind.
  std::unordered_map<std::string, std::vector<std::pair<const TObjectCopy*, const TAgentCopy*>>>
      byName;
  for (const TObjectCopy& object : objects) {
    for (const TAgentCopy& agent : object.agents) {
      byName[agent.typeName.Str()].emplace_back(&object, &agent);
    }
  }

  TPtrArray<TSortRow> kindRows;
  for (const TKind& kind : kindList) {
    TSortRow kindRow;
    kindRow.column = "shortname";
    kindRow.record.AddValue("shortname", kind.shortName);
    kindRow.record.AddValue("typeicon", kind.icon);
    kindRow.record.AddValue("typeid", kind.typeId);
    const TSummary& summary = byKind.find(kind.shortName.Str())->second;
    // A kind none of whose agents the operator sees is left out; its number stays used.
    if (summary.count == 0) continue;
    if (kind.shown) {
      TPtrArray<TSortRow> agentSortRows;
      const auto agents = byName.find(kind.shortName.Str());
      if (agents != byName.end()) {
        for (const auto& [objectOf, agentOf] : agents->second) {
          const TObjectCopy& object = *objectOf;
          const TAgentCopy& agent = *agentOf;
          TSortRow row;
          row.column = "agent_name";
          TPropertyRecord& r = row.record;
          r.AddValue("object_name", object.name);
          r.AddValue("object_id", static_cast<int>(object.id));
          r.AddValue("object_networkid", static_cast<int>(object.networkId));
          r.AddValue("object_maintenance", object.maintenance ? 1 : 0);
          r.AddValue("object_active", object.active ? 1 : 0);
          r.AddValue("object_networkactive", object.networkActive ? 1 : 0);
          r.AddValue("agent_name", agent.name);
          r.AddValue("agent_id", static_cast<int>(agent.id));
          r.AddValue("agent_status", static_cast<int>(agent.status));
          r.AddValue("agent_nextcheck", agent.nextUpdate);
          r.AddValue("agent_alarmcount", agent.alarmCount);
          r.AddValue("agent_testsdone", agent.testCompleted);
          r.AddValue("agent_active", agent.active ? 1 : 0);
          r.AddValue("agent_uptime", agent.uptime);
          agentSortRows.Add(std::move(row));
        }
      }
      TNameValueList agentRows;
      SortRowsByStatus(agentSortRows, "agent_status", agentRows, true);
      kindRow.record.AddChildren(agentRows);
    }
    kindRow.record.AddValue("type_disabled", summary.kindDisabled ? 1 : 0);
    kindRow.record.AddValue("type_status", summary.kindStatus);
    kindRow.record.AddValue("hasobjects", "1");
    // What the tree's kind line shows, also when its agents are not listed.
    kindRow.record.AddValue("agents_worst", static_cast<int>(summary.worst));
    kindRow.record.AddValue("agents_alldeactivated", summary.anyActive ? 0 : 1);
    kindRows.Add(std::move(kindRow));
  }
  SortRowsByStatus(kindRows, "type_status", result, true);
  return true;
}

bool TObjectModule::GetObjectAgentList(const TPtrArray<uint32_t>& agentIds,
                                       TNameValueList& result, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
    TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
    TReadGuard objectLock(object->GetLock());
    if (!objectLock.Lock(m_lockTimeoutMs)) continue;
    const TString objectName = object->GetName();
    for (uint32_t agentId : agentIds) {
      const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
      if (!agent) continue;
      TPropertyRecord record;
      record.AddValue("object_id", static_cast<int>(object->GetId()));
      record.AddValue("object_name", objectName);
      record.AddValue("agent_id", static_cast<int>(agentId));
      record.AddValue("agent_name", agent->GetName());
      result.GetRecords().AddTail(record);
    }
  }
  return true;
}

bool TObjectModule::GetDependencyTreeList(TNameValueList& result, int mode, TString& error) {
  ISettingsModule* settings = m_context.GetSettingsModule();
  if (settings == nullptr) {
    error = kNoSettingsModule;
    return false;
  }
  return settings->GetDependencyTreeList(result, mode, error);
}

bool TObjectModule::GetActionLists(TNameValueList& result, int mode, TString& error) {
  ISettingsModule* settings = m_context.GetSettingsModule();
  if (settings == nullptr) {
    error = kNoSettingsModule;
    return false;
  }
  return settings->GetActionLists(result, mode, error);
}

bool TObjectModule::GetActionList(uint32_t listId, TNameValueList& result, TString& error) {
  ISettingsModule* settings = m_context.GetSettingsModule();
  if (settings == nullptr) {
    error = kNoSettingsModule;
    return false;
  }
  return settings->GetActionList(listId, result, error);
}

bool TObjectModule::GetOperatorGroup(uint32_t groupId, TNameValueList& result, TString& error) {
  IOperatorModule* operators = m_context.GetOperatorModule();
  if (operators == nullptr) {
    error = kNoOperatorModule;
    return false;
  }
  return operators->GetGroup(groupId, result, error);
}

int64_t TObjectModule::GetStartTime() { return m_context.GetStartTime(); }

int64_t TObjectModule::GetCurrentTime() { return m_context.NowSeconds(); }

bool TObjectModule::GetTipOfTheDay(TTip& tip) {
  const ITipList* tips = m_context.GetTipList();
  return tips != nullptr && tips->GetRandomTip(tip);
}

bool TObjectModule::IsObjectOfOperator(uint32_t objectId, const TString& operatorLogin,
                                       TString& error) {
  std::vector<uint32_t> groupIds;
  if (!CollectGroupIds(operatorLogin, groupIds, error)) return false;
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TTavrixObject* object = LockAndFindObject(model, objectId, error);
  return object != nullptr && Contains(groupIds, object->GetOperatorGroupId());
}

}  // namespace ov
