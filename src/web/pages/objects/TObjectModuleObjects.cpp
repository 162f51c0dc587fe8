// The object module's object operations: the object list with each object's status, one
// object with the reports that chart it, the operator groups of the object form, storing
// (empty or copied from a template host), deleting and switching objects, and the look-ups by
// id. What a record needs is copied under the locks; records are built after they are
// released where the order allows.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/AsciiCase.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "platform/MacAddress.h"
#include "web/ModuleLocks.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

namespace {

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The text a row is sorted by in a sort column, as its record gives that column's pair.
std::string_view SortText(const TObjectPages::TObjectListRow& row, int sortColumn,
                          TString& scratch) {
  switch (sortColumn) {
    case 1:
      return row.target.View();
    case 2:
      scratch = TString::Decimal(static_cast<int>(row.groupId));
      return scratch.View();
    case 3:
      return row.networkName.View();
    default:
      return row.name.View();
  }
}

// Alarm first, then failed, then the rest (the status groups of SortRowsByStatus).
int StatusGroup(int status) { return status == 3 ? 0 : status == 2 ? 1 : 2; }

}  // namespace

TTavrixObject* TObjectModule::LockAndFindObject(TListLocks& model, uint32_t objectId,
                                                TString& error) {
  return LockAndFind(
      model, [&] { return m_context.GetModel().GetObjectStore().FindObject(objectId); },
      kObjectDeleted, error);
}

TRefPtr<TNetwork> TObjectModule::LockAndFindNetwork(TListLocks& model, uint32_t networkId,
                                                    TString& error) {
  return LockAndFind(
      model, [&] { return m_context.GetModel().GetObjectStore().FindNetwork(networkId); },
      kNetworkDeleted, error);
}

bool TObjectModule::CollectGroups(const TString& operatorLogin, std::vector<uint32_t>& ownIds,
                                  std::vector<std::pair<uint32_t, TString>>* all,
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
    const TOperatorGroup* group =
        m_context.GetModel().GetOperatorStore().GetOperatorGroupOfOperator(operatorId, n);
    if (group == nullptr) break;
    ownIds.push_back(group->GetId());
  }
  if (all != nullptr) {
    for (int i = 0; i < m_context.GetModel().GetOperatorStore().GetOperatorGroupCount(); ++i) {
      const TOperatorGroup* group = m_context.GetModel().GetOperatorStore().GetOperatorGroup(i);
      all->emplace_back(group->GetId(), group->GetName());
    }
  }
  return true;
}

int TObjectModule::GetObjectList(TPropertyRecord& result, const TString& operatorLogin,
                                 TString& message) {
  TNameValueList list;
  if (GetObjectList(list, operatorLogin, false, 0, message, 0, 0) != 0) return 1;
  for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
    result.AddChild(list.GetRecords().GetAt(i));
  }
  return 0;
}

int TObjectModule::GetObjectList(TNameValueList& result, const TString& operatorLogin,
                                 bool ownObjectsOnly, int sortColumn, TString& error, int filter,
                                 int group) {
  std::vector<TObjectListRow> rows;
  if (GetObjectRows(rows, operatorLogin, ownObjectsOnly, sortColumn, error, filter, group) != 0) {
    return -1;
  }
  TPropertyRecordList& records = result.GetRecords();
  // A sorted list replaces what the list held; the model's order is appended to it.
  if (sortColumn != -1 && !rows.empty()) records.RemoveAll();
  for (TObjectListRow& row : rows) {
    TPropertyRecord record;
    record.AddValue("objectname", std::move(row.name));
    record.AddValue("maintenance", row.maintenance ? 1 : 0);
    record.AddValue("objecttarget", std::move(row.target));
    record.AddValue("alarmgroup", static_cast<int>(row.groupId));
    record.AddValue("objectdescription", std::move(row.description));
    record.AddValue("objectid", static_cast<int>(row.id));
    record.AddValue("actionlist", static_cast<int>(row.alarmListId));
    record.AddValue("restartactionlist", static_cast<int>(row.restartListId));
    record.AddValue("active", row.active ? 1 : 0);
    record.AddValue("networkid", static_cast<int>(row.networkId));
    if (row.hasGroupName) record.AddValue("groupname", std::move(row.groupName));
    record.AddValue("objectstatus", row.status);
    record.AddValue("networkname", std::move(row.networkName));
    record.AddValue("networkactive", row.networkActive ? 1 : 0);
    records.AddTail(std::move(record));
  }
  return 0;
}

int TObjectModule::GetObjectRows(std::vector<TObjectListRow>& rows, const TString& operatorLogin,
                                 bool ownObjectsOnly, int sortColumn, TString& error, int filter,
                                 int group) {
  std::vector<uint32_t> ownIds;
  std::vector<std::pair<uint32_t, TString>> groups;
  if (!CollectGroups(operatorLogin, ownIds, &groups, error)) return -1;

  rows.clear();
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!model.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return -1;
    }
    const THoldTimer held(m_lastModelLockHold);
    TObjectStore& store = m_context.GetModel().GetObjectStore();
    rows.reserve(static_cast<size_t>(store.GetObjectCount()));
    // Hosts of one network follow each other: its name and flag are looked up once per run.
    bool haveNetwork = false;
    uint32_t lastNetworkId = 0;
    TRefPtr<TNetwork> lastNetwork;
    for (int i = 0; i < store.GetObjectCount(); ++i) {
      TTavrixObject* object = store.GetObject(i);
      if (filter == 1 && object->IsActive()) continue;
      if (filter == 2 && !object->IsTemplate()) continue;
      if (ownObjectsOnly && !Contains(ownIds, object->GetOperatorGroupId())) continue;
      TObjectListRow& row = rows.emplace_back();
      row.name = object->GetName();
      row.target = object->GetDestination();
      row.description = object->GetDescription();
      row.id = object->GetId();
      row.groupId = object->GetOperatorGroupId();
      row.alarmListId = object->GetActionListId();
      row.restartListId = object->GetRestartListId();
      row.networkId = object->GetNetworkId();
      row.maintenance = object->IsInMaintenance();
      row.active = object->IsActive();
      {
        // A host whose lock is busy is listed as ok rather than held up.
        TReadGuard objectLock(object->GetLock());
        if (objectLock.Lock(m_lockTimeoutMs)) {
          for (int a = 0; a < object->GetAgentCount(); ++a) {
            const TTavrixPlugin* agent = object->GetAgent(a);
            if (!agent->IsActive()) continue;
            row.status = std::max(row.status, static_cast<int>(agent->GetStatus()));
          }
        }
      }
      if (!haveNetwork || row.networkId != lastNetworkId) {
        haveNetwork = true;
        lastNetworkId = row.networkId;
        lastNetwork = store.FindNetwork(row.networkId);
      }
      if (lastNetwork) {
        row.networkName = lastNetwork->GetName();
        row.networkActive = lastNetwork->IsActive();
      }
    }
  }
  for (TObjectListRow& row : rows) {
    const auto named = std::find_if(groups.begin(), groups.end(),
                                    [&](const auto& g) { return g.first == row.groupId; });
    if (named != groups.end()) {
      row.groupName = named->second;
      row.hasGroupName = true;
    }
  }
  if (sortColumn == -1 || rows.size() < 2) return 0;

  // Sorted by the column's text without regard to case, in status groups with `group`; a
  // stable sort, so that equal rows keep the model's order.
  struct TKey {
    int statusGroup;
    std::string folded;
    size_t index;
  };
  std::vector<TKey> keys;
  keys.reserve(rows.size());
  TString scratch;
  for (size_t i = 0; i < rows.size(); ++i) {
    keys.push_back({group != 0 ? StatusGroup(rows[i].status) : 0,
                    FoldCase(SortText(rows[i], sortColumn, scratch)), i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
    if (a.statusGroup != b.statusGroup) return a.statusGroup < b.statusGroup;
    return a.folded < b.folded;
  });
  std::vector<TObjectListRow> sorted;
  sorted.reserve(rows.size());
  for (const TKey& key : keys) sorted.push_back(std::move(rows[key.index]));
  rows = std::move(sorted);
  return 0;
}

int TObjectModule::GetObject(TNameValueList& result, uint32_t objectId, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return 1;
  result.AddPair("objectname", object->GetName());
  result.AddPair("objecttarget", object->GetDestination());
  result.AddPair("alarmgroup", static_cast<int>(object->GetOperatorGroupId()));
  result.AddPair("objectdescription", object->GetDescription());
  result.AddPair("objectid", static_cast<int>(object->GetId()));
  result.AddPair("alarmlist", static_cast<int>(object->GetActionListId()));
  result.AddPair("restartlist", static_cast<int>(object->GetRestartListId()));
  result.AddPair("maintenance", object->IsInMaintenance() ? 1 : 0);
  result.AddPair("macaddress", object->GetMacAddress());
  result.AddPair("active", object->IsActive() ? 1 : 0);
  result.AddPair("istemplate", object->IsTemplate() ? 1 : 0);
  result.AddPair("networkid", static_cast<int>(object->GetNetworkId()));
  const TRefPtr<TNetwork> network =
      m_context.GetModel().GetObjectStore().FindNetwork(object->GetNetworkId());
  result.AddPair("networkname", network ? network->GetName() : TString());
  result.AddPair("networkactive", network && network->IsActive() ? 1 : 0);

  // Without the reports' lock the page shows the object without its reports.
  model.Add(TListLocks::kReports, TListLocks::kRead);
  if (!model.Lock(m_lockTimeoutMs)) return 0;
  for (int r = 0; r < m_context.GetModel().GetReportStore().GetReportCount(); ++r) {
    const TRefPtr<TReport> report = m_context.GetModel().GetReportStore().GetReport(r);
    bool charts = false;
    for (int g = 0; g < report->GetGraphCount() && !charts; ++g) {
      const TRefPtr<TReportGraph> graph = report->GetGraph(g);
      charts = graph && graph->HasInputForObject(objectId);
    }
    if (!charts) continue;
    TPropertyRecord record;
    record.AddValue("report_name", report->GetName());
    record.AddValue("report_description", report->GetDescription());
    record.AddValue("report_id", static_cast<int>(report->GetId()));
    result.GetRecords().AddTail(record);
  }
  return 0;
}

bool TObjectModule::GetOperatorGroupList(TNameValueList& result, const TString& operatorLogin,
                                         bool ownObjectsOnly, TString& error) {
  std::vector<uint32_t> ownIds;
  if (ownObjectsOnly && !CollectGroups(operatorLogin, ownIds, nullptr, error)) return false;
  TListLocks groups(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(groups, m_lockTimeoutMs, error)) return false;
  const uint32_t defaultId = m_context.GetModel().GetOperatorStore().GetDefaultOperatorGroupId();
  for (int i = 0; i < m_context.GetModel().GetOperatorStore().GetOperatorGroupCount(); ++i) {
    const TOperatorGroup* group = m_context.GetModel().GetOperatorStore().GetOperatorGroup(i);
    // Such an operator is offered only the groups he can file hosts in.
    if (ownObjectsOnly && !Contains(ownIds, group->GetId())) continue;
    TPropertyRecord record;
    record.AddValue("groupname", group->GetName());
    record.AddValue("groupid", static_cast<int>(group->GetId()));
    record.AddValue("isdefault", group->GetId() == defaultId ? 1 : 0);
    result.GetRecords().AddTail(record);
  }
  return true;
}

int TObjectModule::StoreObject(int32_t objectId, uint32_t groupId, const TString& name,
                               const TString& destination, const TString& description,
                               uint32_t alarmListId, uint32_t restartListId,
                               const TString& macAddress, bool active, uint32_t networkId,
                               bool isTemplate, uint32_t copyFromId,
                               const TString& operatorLogin, bool ownObjectsOnly,
                               TString& error) {
  // The operators' and groups' locks come before the model lock.
  std::vector<uint32_t> ownIds;
  if (ownObjectsOnly) {
    if (!CollectGroups(operatorLogin, ownIds, nullptr, error)) return 1;
    // Such an operator files hosts in his own groups only.
    if (!Contains(ownIds, groupId)) {
      error = kNoAccess;
      return 1;
    }
  }
  // The address resolution may wait seconds for an answer: asked before any lock is taken.
  TString mac = macAddress;
  if (mac.IsEmpty() && !destination.IsEmpty()) {
    platform::MacAddress found{};
    if (!platform::LookUpMacAddress(destination.Str(), found)) {
      mac = TString(platform::MacAddressText(found));
    }
  }
  const auto fill = [&](TTavrixObject& object) {
    object.SetName(name);
    object.SetDestination(destination);
    object.SetDescription(description);
    object.SetOperatorGroupId(groupId);
    object.SetActionListId(alarmListId);
    object.SetRestartListId(restartListId);
    object.SetMacAddress(mac);
    object.SetActive(active);
    object.SetNetworkId(networkId);
    object.SetTemplate(isTemplate);
  };

  if (objectId == -1) {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockAndFindNetwork(model, networkId, error)) return 1;
    // The host is made whole before it joins the model: the tick never sees it half-made.
    TRefPtr<TTavrixObject> made = MakeRef<TTavrixObject>(&m_context.GetAgentContext());
    if (copyFromId != 0) {
      if (TTavrixObject* source = m_context.GetModel().GetObjectStore().FindObject(copyFromId)) {
        if (ownObjectsOnly && !Contains(ownIds, source->GetOperatorGroupId())) {
          error = kNoAccess;
          return 1;
        }
        TReadGuard sourceLock(source->GetLock());
        if (!sourceLock.Lock(m_lockTimeoutMs)) {
          error = kLocked;
          return 1;
        }
        made->CopyFrom(*source);
      }
    }
    fill(*made);
    m_context.GetModel().GetObjectStore().AddNewObject(made.Get());
  } else {
    TRefPtr<TTavrixObject> object;
    {
      TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
      object = TRefPtr<TTavrixObject>(
          LockAndFindObject(model, static_cast<uint32_t>(objectId), error));
      if (!object) return 1;
      if (!m_context.GetModel().GetObjectStore().FindNetwork(networkId)) {
        error = kNetworkDeleted;
        return 1;
      }
    }
    TWriteGuard own(object->GetLock());
    if (!own.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return 1;
    }
    fill(*object);
  }
  m_context.SaveSettings(false);
  return 0;
}

bool TObjectModule::DeleteObject(uint32_t objectId, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().RemoveObject(objectId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TObjectModule::ActivateObject(uint32_t objectId, TString& error) {
  {
    TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    TTavrixObject* object = LockAndFindObject(model, objectId, error);
    if (object == nullptr) return false;
    bool switchedOff = false;
    {
      TWriteGuard own(object->GetLock());
      if (!LockOrFail(own, m_lockTimeoutMs, error)) return false;
      switchedOff = object->IsActive();
      object->SetActive(!switchedOff);
    }
    // The gap marker takes the object's lock itself; only the switch-off needs one.
    if (switchedOff) object->MarkStatisticsGap();
  }
  m_context.SaveSettings(false);
  return true;
}

int TObjectModule::GetObjectName(uint32_t objectId, TString& name, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  const TTavrixObject* object = LockAndFindObject(model, objectId, error);
  if (object == nullptr) return 1;
  name = object->GetName();
  return 0;
}

bool TObjectModule::GetObjectDescriptionList(TNameValueList& result, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  std::vector<TObjectStore::TObjectView> views;
  m_context.GetModel().GetObjectStore().GetObjectViews(views);
  for (const TObjectStore::TObjectView& view : views) {
    TPropertyRecord record;
    record.AddValue("objectname", view.name);
    record.AddValue("objectdescription", view.description);
    record.AddValue("objectid", static_cast<int>(view.id));
    result.GetRecords().AddTail(record);
  }
  return true;
}

bool TObjectModule::GetObjectNamesById(const TPtrArray<uint32_t>& ids,
                                       TPropertyRecordList& names, TString& error) {
  TListLocks model(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!LockOrFail(model, m_lockTimeoutMs, error)) return false;
  for (uint32_t id : ids) {
    const TTavrixObject* object = m_context.GetModel().GetObjectStore().FindObject(id);
    if (object == nullptr) continue;
    TPropertyRecord record;
    record.AddValue("objectname", object->GetName());
    record.AddValue("objectid", static_cast<int>(id));
    names.AddTail(record);
  }
  return true;
}

}  // namespace ov
