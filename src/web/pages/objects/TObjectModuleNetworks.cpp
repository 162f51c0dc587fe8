// The object module's network operations: storing, listing, switching and deleting networks,
// and the two status trees of the network pages (networks > objects > agents, agent kinds >
// networks > agents). The trees copy what they need under the model lock and build their
// records after it is released, so the tick and the settings save wait only for the walk.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/TAgentRegistry.h"
#include "core/TAgentValueSet.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TReadGuard.h"
#include "web/ModuleLocks.h"
#include "web/PageUtil.h"
#include "web/TSortRow.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

namespace {

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The summarised status: 3 beats 2 beats 1; values outside 1 to 3 do not count.
void RollUp(int& summary, int status) {
  if (status == 3) {
    summary = 3;
  } else if (status == 2 && summary == 1) {
    summary = 2;
  }
}

// What the trees keep of one agent until every lock is released.
struct TAgentListRow {
  TString name;
  TString typeName;
  TString objectName;
  TString nextUpdate;
  TString alarmCount;
  TString icon;
  TString testCompleted;
  TString uptime;
  uint32_t id = 0;
  uint32_t objectId = 0;
  int status = 0;
  bool active = false;
  bool objectActive = false;
  bool objectMaintenance = false;
};

struct TObjectListEntry {
  TString name;
  uint32_t id = 0;
  int status = 1;
  bool maintenance = false;
  bool active = false;
  std::vector<TAgentListRow> agents;
};

struct TNetworkListEntry {
  TString name;
  uint32_t id = 0;
  bool active = false;
  bool ownsObjects = false;  // some object of the model lies in it, visible or not
  std::vector<TObjectListEntry> objects;
  std::vector<TAgentListRow> agents;  // the kind tree holds agents directly
};

struct TAgentTypeEntry {
  TString typeName;
  TString icon;
  int typeId = -1;
  std::vector<TNetworkListEntry> networks;
};

// Copies the agent under its own lock; false when that lock is not had in time. Without
// `full` only what a folded node's summary needs (status, switched on) is read.
bool CopyAgent(TTavrixPlugin& agent, uint32_t lockTimeoutMs, TPropertyRecord& scratch,
               TAgentListRow& row, bool full = true) {
  TReadGuard agentLock(agent.GetLock());
  if (!agentLock.Lock(lockTimeoutMs)) return false;
  if (!full) {
    row.status = static_cast<int>(agent.GetStatus());
    row.active = agent.IsActive();
    return true;
  }
  // The four values a tree row shows; the agent's others are not built.
  static const TAgentValueSet kRowValues =
      TAgentValueSet::Of({"nextupdate", "alarmcount", "testcompleted", "uptime"});
  scratch = TPropertyRecord();
  agent.FillSelectedValues(scratch, kRowValues);
  row.name = agent.GetName();
  row.typeName = agent.GetTypeName();
  row.icon = agent.GetIcon();
  row.id = agent.GetId();
  row.status = static_cast<int>(agent.GetStatus());
  row.active = agent.IsActive();
  row.nextUpdate = scratch.GetText("nextupdate");
  row.alarmCount = scratch.GetText("alarmcount");
  row.testCompleted = scratch.GetText("testcompleted");
  row.uptime = scratch.GetText("uptime");
  return true;
}

// The pairs every agent record of both trees carries, in their order.
void AddAgentPairs(TPropertyRecord& record, const TAgentListRow& agent) {
  record.AddValue("agent_active", agent.active ? 1 : 0);
  record.AddValue("agent_name", agent.name);
  record.AddValue("agent_id", static_cast<int>(agent.id));
  record.AddValue("agent_status", agent.status);
  record.AddValue("agent_testsdone", agent.testCompleted);
  record.AddValue("agent_nextupdate", agent.nextUpdate);
  record.AddValue("agent_alarmcount", agent.alarmCount);
  record.AddValue("agent_typename", agent.typeName);
  record.AddValue("agent_icon", agent.icon);
}

TSortRow MakeRow(const char* column) {
  TSortRow row;
  row.column = column;
  return row;
}

void AddNetworkValueSet(TNameValueList& result, const TNetwork& network, uint32_t defaultId) {
  result.AddPair("network_name", network.GetName());
  result.AddPair("network_description", network.GetDescription());
  result.AddPair("network_id", static_cast<int>(network.GetId()));
  result.AddPair("network_default", network.GetId() == defaultId ? 1 : 0);
  result.AddPair("network_active", network.IsActive() ? 1 : 0);
  result.AddPair("network_customer_name", network.GetCustomerName());
  result.AddPair("network_customer_address1", network.GetCustomerAddress1());
  result.AddPair("network_customer_address2", network.GetCustomerAddress2());
  result.AddPair("network_customer_phone", network.GetCustomerPhone());
  result.AddPair("network_customer_fax", network.GetCustomerFax());
  result.AddPair("network_customer_contact", network.GetContactName());
  result.AddPair("network_customer_contact_email", network.GetContactEmail());
  result.AddPair("network_customer_contact_cell", network.GetContactCellular());
  result.AddPair("network_customer_additional", network.GetCustomerAddition());
}

}  // namespace

bool TObjectModule::StoreNetwork(int32_t networkId, const TString& name, const TString& description,
                                 bool active, bool makeDefault, const TString& customerName,
                                 const TString& address1, const TString& address2,
                                 const TString& phone, const TString& fax, const TString& contact,
                                 const TString& contactEmail, const TString& contactCell,
                                 const TString& additional, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    TRefPtr<TNetwork> network;
    if (networkId == -1) {
      if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
      network = MakeRef<TNetwork>();
      m_context.GetModel().GetObjectStore().AddNetwork(network.Get());
    } else {
      network = LockAndFindNetwork(model, static_cast<uint32_t>(networkId), error);
      if (!network) return false;
    }
    network->SetName(name);
    network->SetDescription(description);
    network->SetActive(active);
    network->SetCustomerName(customerName);
    network->SetCustomerAddress1(address1);
    network->SetCustomerAddress2(address2);
    network->SetCustomerPhone(phone);
    network->SetCustomerFax(fax);
    network->SetContactName(contact);
    network->SetContactEmail(contactEmail);
    network->SetContactCellular(contactCell);
    network->SetCustomerAddition(additional);
    if (makeDefault) m_context.GetModel().GetObjectStore().SetDefaultNetworkId(network->GetId());
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::GetNetworkList(TNameValueList& result, int, TString& error, int mode) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  const uint32_t defaultId = m_context.GetModel().GetObjectStore().GetDefaultNetworkId();
  const int count = m_context.GetModel().GetObjectStore().GetNetworkCount();
  for (int i = 0; i < count; ++i) {
    const TRefPtr<TNetwork> network = m_context.GetModel().GetObjectStore().GetNetwork(i);
    if (mode == 1 && network->IsActive()) continue;
    TPropertyRecord record;
    record.AddValue("network_id", static_cast<int>(network->GetId()));
    record.AddValue("network_name", network->GetName());
    record.AddValue("network_description", network->GetDescription());
    record.AddValue("network_active", network->IsActive() ? 1 : 0);
    record.AddValue("network_default", network->GetId() == defaultId ? 1 : 0);
    result.GetRecords().AddTail(record);
  }
  return true;
}

bool TObjectModule::GetNetwork(TNameValueList& result, uint32_t networkId, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TRefPtr<TNetwork> network = LockAndFindNetwork(model, networkId, error);
  if (!network) return false;
  AddNetworkValueSet(result, *network, m_context.GetModel().GetObjectStore().GetDefaultNetworkId());
  return true;
}

bool TObjectModule::GetNetworkInfo(TNameValueList& result, const TString& operatorLogin,
                                   bool ownObjectsOnly, uint32_t networkId, TString& error) {
  // The operators' and groups' locks come before the model lock, as everywhere.
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TRefPtr<TNetwork> network = LockAndFindNetwork(model, networkId, error);
  if (!network) return false;
  TNameValueList pairs;
  AddNetworkValueSet(pairs, *network, m_context.GetModel().GetObjectStore().GetDefaultNetworkId());
  int networkStatus = 1;
  TPtrArray<TSortRow> rows;
  for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
    TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
    if (object->GetNetworkId() != networkId) continue;
    if (ownObjectsOnly && !Contains(groupIds, object->GetOperatorGroupId())) continue;
    TSortRow row = MakeRow("object_name");
    TPropertyRecord& record = row.record;
    record.AddValue("object_name", object->GetName());
    record.AddValue("object_destination", object->GetDestination());
    record.AddValue("object_description", object->GetDescription());
    record.AddValue("object_id", static_cast<int>(object->GetId()));
    record.AddValue("object_active", object->IsActive() ? 1 : 0);
    record.AddValue("object_maintenance", object->IsInMaintenance() ? 1 : 0);
    TReadGuard objectLock(object->GetLock());
    if (objectLock.Lock(m_lockTimeoutMs)) {
      // The information page counts every agent, switched off or not.
      int objectStatus = 1;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        RollUp(objectStatus, static_cast<int>(object->GetAgent(a)->GetStatus()));
      }
      record.AddValue("object_status", objectStatus);
      RollUp(networkStatus, objectStatus);
    }
    rows.Add(std::move(row));
  }
  pairs.AddPair("network_status", networkStatus);
  for (int i = 0; i < pairs.GetPairCount(); ++i) {
    result.AddPair(pairs.GetPair(i).GetName(), pairs.GetPair(i).GetValue());
  }
  SortRowsByStatus(rows, "object_status", result, true);
  return true;
}

const char* TObjectModule::RefuseNetworkDelete(uint32_t networkId) const {
  if (!m_context.GetModel().GetObjectStore().FindNetwork(networkId)) return kNetworkDeleted;
  if (m_context.GetModel().GetObjectStore().GetNetworkCount() == 1) return kLastNetwork;
  if (m_context.GetModel().GetObjectStore().GetDefaultNetworkId() == networkId)
    return kDefaultNetwork;
  return nullptr;
}

bool TObjectModule::CanDeleteNetwork(uint32_t networkId, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  if (const char* refusal = RefuseNetworkDelete(networkId)) {
    error = refusal;
    return false;
  }
  return true;
}

bool TObjectModule::ActivateNetwork(uint32_t networkId, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    const TRefPtr<TNetwork> network = LockAndFindNetwork(model, networkId, error);
    if (!network) return false;
    if (network->IsActive()) {
      network->SetActive(false);
      // Only this network's objects stop being tested, so only their charts get the gap.
      for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
        TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
        if (object->GetNetworkId() == networkId) object->MarkStatisticsGap();
      }
    } else {
      network->SetActive(true);
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::DeleteNetwork(uint32_t networkId, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    // Checked again under the write lock: the default may have changed, or another operator
    // deleted a network, since the confirm page asked; the objects would otherwise move to
    // a network that no longer exists.
    if (const char* refusal = RefuseNetworkDelete(networkId)) {
      error = refusal;
      return false;
    }
    m_context.GetModel().GetObjectStore().DeleteNetwork(networkId);
    const uint32_t defaultId = m_context.GetModel().GetObjectStore().GetDefaultNetworkId();
    for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
      if (object->GetNetworkId() == networkId) object->SetNetworkId(defaultId);
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::GetNetworkObjectList(TNameValueList& result, const TString& operatorLogin,
                                         bool ownObjectsOnly, int, TString& error, int,
                                         const std::function<bool(uint32_t)>& isOpen) {
  const auto open = [&](uint32_t nodeId) { return !isOpen || isOpen(nodeId); };
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  std::vector<TNetworkListEntry> networks;
  struct TKept {
    TRefPtr<TTavrixObject> object;
    std::ptrdiff_t network;  // index into `networks`
    TObjectListEntry entry;  // name, id and flags, read under the model lock
  };
  std::vector<TKept> kept;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    const THoldTimer held(m_lastModelLockHold);
    networks.reserve(static_cast<size_t>(m_context.GetModel().GetObjectStore().GetNetworkCount()));
    for (int i = 0; i < m_context.GetModel().GetObjectStore().GetNetworkCount(); ++i) {
      const TRefPtr<TNetwork> network = m_context.GetModel().GetObjectStore().GetNetwork(i);
      TNetworkListEntry entry;
      entry.name = network->GetName();
      entry.id = network->GetId();
      entry.active = network->IsActive();
      networks.push_back(std::move(entry));
    }
    std::vector<TObjectStore::TObjectView> views;
    m_context.GetModel().GetObjectStore().GetObjectViews(views);
    kept.reserve(views.size());
    for (TObjectStore::TObjectView& view : views) {
      // An object of a network that no longer exists is left out rather than failing the
      // tree for every operator.
      if (!view.network) continue;
      const uint32_t networkId = view.network->GetId();
      auto network = std::find_if(networks.begin(), networks.end(),
                                  [networkId](const auto& n) { return n.id == networkId; });
      if (network == networks.end()) continue;
      network->ownsObjects = true;
      if (ownObjectsOnly && !Contains(groupIds, view.operatorGroupId)) continue;
      TObjectListEntry entry;
      entry.name = std::move(view.name);
      entry.id = view.id;
      entry.maintenance = view.maintenance;
      entry.active = view.active;
      kept.push_back({std::move(view.object), network - networks.begin(), std::move(entry)});
    }
  }
  // The agents are copied under each object's own lock only: the model lock, which the tick
  // and the settings save wait for as writers, is not held while thousands of agents are read.
  TPropertyRecord scratch;
  for (TKept& item : kept) {
    TTavrixObject& object = *item.object;
    TObjectListEntry& entry = item.entry;
    TReadGuard objectLock(object.GetLock());
    if (objectLock.Lock(m_lockTimeoutMs)) {
      entry.agents.reserve(static_cast<size_t>(object.GetAgentCount()));
      // The agents of a folded network or object only count towards its summary.
      const bool shown = open(networks[static_cast<size_t>(item.network)].id) && open(entry.id);
      for (int a = 0; a < object.GetAgentCount(); ++a) {
        TAgentListRow row;
        if (!CopyAgent(*object.GetAgent(a), m_lockTimeoutMs, scratch, row, shown)) continue;
        if (row.active) RollUp(entry.status, row.status);
        entry.agents.push_back(std::move(row));
      }
    }
    networks[static_cast<size_t>(item.network)].objects.push_back(std::move(entry));
  }

  TPtrArray<TSortRow> networkRows;
  for (const TNetworkListEntry& network : networks) {
    if (ownObjectsOnly && network.objects.empty() && network.ownsObjects) continue;
    TSortRow networkRow = MakeRow("network_name");
    networkRow.record.AddValue("network_id", static_cast<int>(network.id));
    networkRow.record.AddValue("network_name", network.name);
    networkRow.record.AddValue("network_active", network.active ? 1 : 0);
    int networkStatus = 1;
    TPtrArray<TSortRow> objectRows;
    const bool objectsShown = open(network.id);
    for (const TObjectListEntry& object : network.objects) {
      RollUp(networkStatus, object.status);
      if (!objectsShown) continue;
      TSortRow objectRow = MakeRow("object_name");
      TPropertyRecord& record = objectRow.record;
      record.AddValue("object_name", object.name);
      record.AddValue("object_id", static_cast<int>(object.id));
      record.AddValue("object_status", object.status);
      record.AddValue("object_active", object.active ? 1 : 0);
      record.AddValue("object_maintenance", object.maintenance ? 1 : 0);
      TPtrArray<TSortRow> agentRows;
      bool anyActive = false;
      const bool agentsShown = open(object.id);
      for (const TAgentListRow& agent : object.agents) {
        anyActive = anyActive || agent.active;
        if (!agentsShown) continue;
        TSortRow agentRow = MakeRow("agent_name");
        AddAgentPairs(agentRow.record, agent);
        agentRow.record.AddValue("agent_uptime", agent.uptime);
        agentRows.Add(std::move(agentRow));
      }
      TNameValueList agents;
      SortRowsByStatus(agentRows, "agent_status", agents, true);
      record.AddChildren(agents);
      if (!object.agents.empty() && !anyActive) record.AddValue("everything_deactivated", 1);
      // What a folded object's line shows: whether it has agents.
      record.AddValue("agents_count", static_cast<int>(object.agents.size()));
      objectRows.Add(std::move(objectRow));
    }
    TNameValueList objects;
    SortRowsByStatus(objectRows, "object_status", objects, true);
    networkRow.record.AddChildren(objects);
    networkRow.record.AddValue("network_status", networkStatus);
    // What a folded network's line shows: whether it has objects.
    networkRow.record.AddValue("objects_count", static_cast<int>(network.objects.size()));
    networkRows.Add(std::move(networkRow));
  }
  SortRowsByStatus(networkRows, "network_status", result, true);
  return true;
}

bool TObjectModule::GetNetworksByAgentType(TNameValueList& result, const TString& operatorLogin,
                                           bool ownObjectsOnly, int, TString& error, int) {
  std::vector<uint32_t> groupIds;
  if (ownObjectsOnly && !CollectGroupIds(operatorLogin, groupIds, error)) return false;
  std::vector<TAgentTypeEntry> types;
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    const THoldTimer held(m_lastModelLockHold);
    TPropertyRecord scratch;
    for (int i = 0; i < m_context.GetModel().GetObjectStore().GetObjectCount(); ++i) {
      TTavrixObject* object = m_context.GetModel().GetObjectStore().GetObject(i);
      if (ownObjectsOnly && !Contains(groupIds, object->GetOperatorGroupId())) continue;
      // An object of a network that no longer exists is left out (see GetNetworkObjectList).
      const TRefPtr<TNetwork> network =
          m_context.GetModel().GetObjectStore().FindNetwork(object->GetNetworkId());
      if (!network) continue;
      const TString objectName = object->GetName();
      const bool objectActive = object->IsActive();
      const bool objectMaintenance = object->IsInMaintenance();
      TReadGuard objectLock(object->GetLock());
      if (!objectLock.Lock(m_lockTimeoutMs)) continue;
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        const TString typeName = agent->GetTypeName();
        auto type = std::find_if(types.begin(), types.end(),
                                 [&typeName](const auto& t) { return t.typeName == typeName; });
        if (type == types.end()) {
          TAgentTypeEntry entry;
          entry.typeName = typeName;
          entry.icon = agent->GetIcon();
          entry.typeId = TAgentRegistry::GetKindNumber(GetClassRegistry(), agent->GetClassName());
          types.push_back(std::move(entry));
          type = types.end() - 1;
        }
        auto entry = std::find_if(type->networks.begin(), type->networks.end(),
                                  [&network](const auto& n) { return n.id == network->GetId(); });
        if (entry == type->networks.end()) {
          TNetworkListEntry made;
          made.id = network->GetId();
          made.name = network->GetName();
          made.active = network->IsActive();
          type->networks.push_back(std::move(made));
          entry = type->networks.end() - 1;
        }
        TAgentListRow row;
        if (!CopyAgent(*agent, m_lockTimeoutMs, scratch, row)) continue;
        row.objectName = objectName;
        row.objectId = object->GetId();
        row.objectActive = objectActive;
        row.objectMaintenance = objectMaintenance;
        entry->agents.push_back(std::move(row));
      }
    }
  }

  TPtrArray<TSortRow> typeRows;
  for (const TAgentTypeEntry& type : types) {
    TSortRow typeRow = MakeRow("type_name");
    typeRow.record.AddValue("type_name", type.typeName);
    typeRow.record.AddValue("type_id", type.typeId);
    typeRow.record.AddValue("type_icon", type.icon);
    int typeStatus = 1;
    bool allMaintenance = true;
    bool allDeactivated = !type.networks.empty();
    TPtrArray<TSortRow> networkRows;
    for (const TNetworkListEntry& network : type.networks) {
      TSortRow networkRow = MakeRow("network_name");
      networkRow.record.AddValue("network_name", network.name);
      networkRow.record.AddValue("network_id", static_cast<int>(network.id));
      networkRow.record.AddValue("network_active", network.active ? 1 : 0);
      if (network.active) allDeactivated = false;
      int networkStatus = 1;
      TPtrArray<TSortRow> agentRows;
      for (const TAgentListRow& agent : network.agents) {
        TSortRow agentRow = MakeRow("agent_name");
        TPropertyRecord& record = agentRow.record;
        AddAgentPairs(record, agent);
        record.AddValue("agent_parentname", agent.objectName);
        record.AddValue("agent_parentid", static_cast<int>(agent.objectId));
        record.AddValue("agent_uptime", agent.uptime);
        record.AddValue("agent_parentmaintenance", agent.objectMaintenance ? 1 : 0);
        record.AddValue("agent_parentactive", agent.objectActive ? 1 : 0);
        if (!agent.objectMaintenance) allMaintenance = false;
        if (agent.active) {
          RollUp(networkStatus, agent.status);
          RollUp(typeStatus, agent.status);
        }
        agentRows.Add(std::move(agentRow));
      }
      TNameValueList agents;
      SortRowsByStatus(agentRows, "agent_status", agents, true);
      networkRow.record.AddChildren(agents);
      networkRow.record.AddValue("network_status", networkStatus);
      networkRows.Add(std::move(networkRow));
    }
    TNameValueList networks;
    SortRowsByStatus(networkRows, "network_status", networks, true);
    typeRow.record.AddChildren(networks);
    typeRow.record.AddValue("type_status", typeStatus);
    if (allMaintenance) typeRow.record.AddValue("everything_maintenance", 1);
    if (allDeactivated) typeRow.record.AddValue("everything_deactivated", 1);
    typeRows.Add(std::move(typeRow));
  }
  SortRowsByStatus(typeRows, "type_status", result, true);
  return true;
}

}  // namespace ov
