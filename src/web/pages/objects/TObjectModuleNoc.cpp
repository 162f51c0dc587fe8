// The object module's NOC views: per network or per host, the worst state of each agent kind,
// with the counts of operators logged in and on duty and of what is switched off. The
// operators', groups', model and scheduler locks are taken by one guard in the manager's
// order; the agents are then copied under each host's own lock only, so the tick and the
// settings save wait for the model lock no longer than the walk over the host list.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/IHttpServer.h"
#include "core/IScheduler.h"
#include "core/TAgentRegistry.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/AsciiCase.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TReadGuard.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

namespace {

// The worst state: 3 beats 2 beats 1; an agent without a state yet leaves it alone.
void FoldWorst(int& summary, int status) {
  if (status == 3) {
    summary = 3;
  } else if (status == 2 && summary == 1) {
    summary = 2;
  }
}

struct TNocAgent {
  TString typeName;
  int status = 0;
  bool active = false;
};

// One row: a network, or a host with its network's flag.
struct TNocEntry {
  TString name;
  bool networkActive = false;
  bool objectActive = true;
  std::vector<TRefPtr<TTavrixObject>> objects;  // the row's hosts, until their agents are copied
  std::vector<TNocAgent> agents;
};

struct TNocKind {
  TString shortName;
  TString textIcon;
};

// The agent kinds that can be made, in registry order, each from a probe of the kind.
std::vector<TNocKind> ListNocKinds() {
  const TClassRegistry& registry = GetClassRegistry();
  TPtrArray<TClassRecord*> records;
  TAgentRegistry::ListAgentKinds(registry, records, false);
  std::vector<TNocKind> kinds;
  kinds.reserve(static_cast<size_t>(records.GetCount()));
  for (TClassRecord* record : records) {
    TTavrixPlugin* made = TAgentRegistry::CreateAgent(registry, record->className, nullptr);
    if (made == nullptr) continue;
    const TRefPtr<TTavrixPlugin> probe(made);
    kinds.push_back({probe->GetTypeName(), probe->GetTextIcon()});
  }
  return kinds;
}

// Copies the host's agents under its own lock and each agent's lock (the tests write the
// state under it); false when one of them is not had in time.
bool CopyNocAgents(TTavrixObject& object, uint32_t timeoutMs, std::vector<TNocAgent>& agents,
                   int& deactivatedAgents) {
  TReadGuard objectLock(object.GetLock());
  if (!objectLock.Lock(timeoutMs)) return false;
  for (int a = 0; a < object.GetAgentCount(); ++a) {
    TTavrixPlugin& agent = *object.GetAgent(a);
    TReadGuard agentLock(agent.GetLock());
    if (!agentLock.Lock(timeoutMs)) return false;
    TNocAgent copy{agent.GetTypeName(), static_cast<int>(agent.GetStatus()), agent.IsActive()};
    if (!copy.active) ++deactivatedAgents;
    agents.push_back(std::move(copy));
  }
  return true;
}

}  // namespace

bool TObjectModule::GetNetworkNocView(TNameValueList& kinds, TNameValueList& rows,
                                      TNameValueList& counters, const TString& operatorLogin,
                                      bool ownObjectsOnly, TString& error) {
  return GetNocView(false, kinds, rows, counters, operatorLogin, ownObjectsOnly, error);
}

bool TObjectModule::GetObjectNocView(TNameValueList& kinds, TNameValueList& rows,
                                     TNameValueList& counters, const TString& operatorLogin,
                                     bool ownObjectsOnly, TString& error) {
  return GetNocView(true, kinds, rows, counters, operatorLogin, ownObjectsOnly, error);
}

bool TObjectModule::GetNocView(bool perObject, TNameValueList& kinds, TNameValueList& rows,
                               TNameValueList& counters, const TString& operatorLogin,
                               bool ownObjectsOnly, TString& error) {
  TNocView view;
  const bool read = ReadNocView(perObject, view, operatorLogin, ownObjectsOnly, error);
  // A failure keeps the counters already had, as the lists always did.
  for (int i = 0; i < view.counters.GetPairCount(); ++i) {
    counters.AddPair(view.counters.GetPair(i).GetName(), view.counters.GetPair(i).GetValue());
  }
  if (!read) return false;
  kinds.GetRecords() = view.kinds.GetRecords();
  const char* nameField = perObject ? "object_name" : "network_name";
  const char* statusField = perObject ? "object_status" : "network_status";
  TPropertyRecordList& records = rows.GetRecords();
  records.RemoveAll();
  for (const TNocRow& row : view.rows) {
    TPropertyRecord record;
    record.AddValue(nameField, row.name);
    if (perObject) record.AddValue("object_disabled", row.objectDisabled ? 1 : 0);
    record.AddValue("network_disabled", row.networkDisabled ? 1 : 0);
    int rowStatus = 1;
    for (const TNocCell& cell : row.cells) {
      TPropertyRecord& child = *record.AddChild(TPropertyRecord());
      child.AddValue("type_index", cell.kind);
      child.AddValue("type_name", view.kinds.GetRecords().GetAt(cell.kind).GetText("shortname"));
      child.AddValue("type_status", cell.status);
      child.AddValue("type_alldeactivated", cell.allDeactivated ? 1 : 0);
      child.AddValue("type_hasdeactivated", cell.hasDeactivated ? 1 : 0);
      FoldWorst(rowStatus, cell.status);
    }
    record.AddValue(statusField, rowStatus);
    records.AddTail(std::move(record));
  }
  return true;
}

bool TObjectModule::ReadNocView(bool perObject, TNocView& view, const TString& operatorLogin,
                                bool ownObjectsOnly, TString& error) {
  TNameValueList& counters = view.counters;
  std::vector<TNocEntry> entries;
  int deactivatedObjects = 0;
  int deactivatedNetworks = 0;
  int deactivatedAgents = 0;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                                {TListLocks::kOperatorGroups, TListLocks::kRead},
                                                {TListLocks::kObjects, TListLocks::kRead},
                                                {TListLocks::kScheduler, TListLocks::kRead}});
    if (!locks.Lock(m_lockTimeoutMs)) {
      error = locks.GetFailedLock() == TListLocks::kObjects ? kLocked : kNoUserInformation;
      return false;
    }
    const THoldTimer held(m_lastModelLockHold);

    // Operators: who has a live web session, who is on duty now, and the one asking.
    IHttpServer* web = m_context.GetWebServer();
    const IScheduler* scheduler = m_context.GetScheduler();
    int loggedIn = 0;
    int onDuty = 0;
    const TOperator* asking = nullptr;
    for (int i = 0; i < m_context.GetModel().GetOperatorStore().GetOperatorCount(); ++i) {
      const TOperator* op = m_context.GetModel().GetOperatorStore().GetOperator(i);
      const TString login = op->GetUserName();
      if (web != nullptr && web->HasLiveSession(login)) ++loggedIn;
      if (scheduler != nullptr && scheduler->IsOperatorOnDuty(op->GetId())) ++onDuty;
      if (asking == nullptr && login == operatorLogin) asking = op;
    }
    locks.Unlock(TListLocks::kScheduler);
    counters.AddPair("noc_activeop", loggedIn);
    counters.AddPair("noc_scheduledop", onDuty);

    // Own objects only: an unknown operator, or one without a group, sees no host.
    std::vector<uint32_t> groupIds;
    if (ownObjectsOnly && asking != nullptr) {
      for (int n = 0;; ++n) {
        const TOperatorGroup* group =
            m_context.GetModel().GetOperatorStore().GetOperatorGroupOfOperator(asking->GetId(), n);
        if (group == nullptr) break;
        groupIds.push_back(group->GetId());
      }
    }
    locks.Unlock(TListLocks::kOperators);
    locks.Unlock(TListLocks::kOperatorGroups);

    std::unordered_map<uint32_t, TRefPtr<TNetwork>> networks;  // null: no such network
    auto findNetwork = [&](uint32_t id) -> const TRefPtr<TNetwork>& {
      auto found = networks.find(id);
      if (found == networks.end()) {
        found = networks.emplace(id, m_context.GetModel().GetObjectStore().FindNetwork(id)).first;
      }
      return found->second;
    };
    std::unordered_map<uint32_t, size_t> entryOfNetwork;
    entries.reserve(static_cast<size_t>(m_context.GetModel().GetObjectStore().GetObjectCount()));
    for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
      if (ownObjectsOnly &&
          std::find(groupIds.begin(), groupIds.end(), object->GetOperatorGroupId()) ==
              groupIds.end()) {
        continue;
      }
      // Counted before the network is looked at: a host without a network still counts.
      if (!object->IsActive()) ++deactivatedObjects;
      const uint32_t networkId = object->GetNetworkId();
      const TRefPtr<TNetwork>& network = findNetwork(networkId);
      if (perObject) {
        TNocEntry entry;
        entry.name = object->GetName();
        entry.objectActive = object->IsActive();
        entry.networkActive = network && network->IsActive();
        entry.objects.emplace_back(object);
        entries.push_back(std::move(entry));
        continue;
      }
      // The network view leaves out a host whose network no longer exists.
      if (!network) continue;
      auto [at, made] = entryOfNetwork.emplace(networkId, entries.size());
      if (made) {
        TNocEntry entry;
        entry.name = network->GetName();
        entry.networkActive = network->IsActive();
        if (!entry.networkActive) ++deactivatedNetworks;
        entries.push_back(std::move(entry));
      }
      entries[at->second].objects.emplace_back(object);
    }
    if (perObject) {
      // The host view counts every switched-off network of the model, shown or not.
      for (int i = 0; i < m_context.GetModel().GetObjectStore().GetNetworkCount(); ++i) {
        if (!m_context.GetModel().GetObjectStore().GetNetwork(i)->IsActive()) ++deactivatedNetworks;
      }
    }
  }

  for (TNocEntry& entry : entries) {
    for (const TRefPtr<TTavrixObject>& object : entry.objects) {
      if (!CopyNocAgents(*object, m_lockTimeoutMs, entry.agents, deactivatedAgents)) {
        error = kLocked;
        return false;
      }
    }
    entry.objects.clear();
  }
  counters.AddPair("noc_deactobj", deactivatedObjects);
  counters.AddPair("noc_deactnet", deactivatedNetworks);
  counters.AddPair("noc_deactag", deactivatedAgents);

  const std::vector<TNocKind> kindList = ListNocKinds();
  for (const TNocKind& kind : kindList) {
    TPropertyRecord record;
    record.AddValue("shortname", kind.shortName);
    record.AddValue("texticon", kind.textIcon);
    view.kinds.GetRecords().AddTail(record);
  }

  // The columns of each short name (one as a rule), so each agent is looked at once.
  std::unordered_map<std::string, std::vector<size_t>> columnsOf;
  for (size_t k = 0; k < kindList.size(); ++k) columnsOf[kindList[k].shortName.Str()].push_back(k);
  struct TCell {
    bool any = false;
    bool allDeactivated = true;
    bool hasDeactivated = false;
    int status = 1;
  };
  std::vector<TCell> cells(kindList.size());
  int overall = 1;
  // Alarm rows first, then failed ones, then the rest; each group by name ignoring case, in
  // the order the rows were made where names tie.
  struct TSortKey {
    int group = 0;
    std::string folded;
    size_t index = 0;
  };
  std::vector<TSortKey> keys;
  keys.reserve(entries.size());
  std::vector<TNocRow> made;
  made.reserve(entries.size());
  for (TNocEntry& entry : entries) {
    TNocRow& row = made.emplace_back();
    row.name = std::move(entry.name);
    row.networkDisabled = !entry.networkActive;
    row.objectDisabled = perObject ? !entry.objectActive : row.networkDisabled;
    int rowStatus = 1;
    std::fill(cells.begin(), cells.end(), TCell());
    for (const TNocAgent& agent : entry.agents) {
      const auto columns = columnsOf.find(agent.typeName.Str());
      if (columns == columnsOf.end()) continue;
      for (const size_t k : columns->second) {
        TCell& cell = cells[k];
        cell.any = true;
        if (agent.active) {
          cell.allDeactivated = false;
        } else {
          cell.hasDeactivated = true;
        }
        FoldWorst(cell.status, agent.status);
      }
      FoldWorst(rowStatus, agent.status);
    }
    entry.agents = {};
    // Cells only for the kinds the row has: at 50,000 hosts a cell for every kind was
    // millions of empty records. The page fills the other columns with empty cells.
    for (size_t k = 0; k < kindList.size(); ++k) {
      const TCell& cell = cells[k];
      if (!cell.any) continue;
      row.cells.push_back(
          {static_cast<int>(k), cell.status, cell.allDeactivated, cell.hasDeactivated});
    }
    FoldWorst(overall, rowStatus);
    const int group = rowStatus == 3 ? 0 : rowStatus == 2 ? 1 : 2;
    keys.push_back({group, FoldCase(row.name.View()), keys.size()});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const TSortKey& a, const TSortKey& b) {
    return a.group != b.group ? a.group < b.group : a.folded < b.folded;
  });
  view.rows.reserve(made.size());
  for (const TSortKey& key : keys) view.rows.push_back(std::move(made[key.index]));
  counters.AddPair("noc_status", overall);
  return true;
}

}  // namespace ov
