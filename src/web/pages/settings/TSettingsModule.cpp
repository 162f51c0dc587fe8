#include "web/pages/settings/TSettingsModule.h"

#include <chrono>
#include <utility>

#include "core/IObjectModule.h"
#include "core/IOperatorModule.h"
#include "core/IReportModule.h"
#include "core/TListLocks.h"
#include "foundation/TPropertyRecord.h"
#include "web/PageUtil.h"
#include "web/TSortRow.h"

namespace ov {

namespace {

// The pair a list of names is sorted by: -1 none (empty), 1 "description", else "name".
const char* SortColumnOf(int sortColumn) {
  if (sortColumn == -1) return "";
  return sortColumn == 1 ? "description" : "name";
}

// Hands the records to `result` in the order of `column` (as texts, case ignored), or as
// they are for an empty column.
void AddSorted(std::vector<TPropertyRecord>& records, const char* column, TNameValueList& result) {
  if (*column == '\0') {
    for (const TPropertyRecord& record : records) result.GetRecords().AddTail(record);
    return;
  }
  TPtrArray<TSortRow> rows;
  for (TPropertyRecord& record : records) {
    TSortRow row;
    row.column = column;
    row.record = std::move(record);
    rows.Add(std::move(row));
  }
  SortRecordRows(rows, result);
}

// The manager's module for a forwarder, or null with that module's "not available" text.
template <typename Module>
Module* Target(Module* module, TString& error) {
  if (module == nullptr) error = Module::kNotAvailable;
  return module;
}

}  // namespace

TSettingsModule::TSettingsModule(TTavrixCore& core, uint32_t lockTimeoutMs)
    : m_core(core), m_lockTimeoutMs(lockTimeoutMs) {}

TTime TSettingsModule::GetCurrentTime() {
  return TTime(
      static_cast<int64_t>(std::chrono::system_clock::to_time_t(m_core.GetClock().SystemNow())));
}

bool TSettingsModule::GetActionLists(TNameValueList& result, int sortColumn, TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_core.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
    if (!locks.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return false;
    }
    const uint32_t defaultId = m_core.GetDefaultActionListId();
    for (int i = 0; i < m_core.GetActionListCount(); ++i) {
      const TAlarmActionList* list = m_core.GetActionList(i);
      if (list == nullptr) continue;
      TPropertyRecord record;
      record.AddValue("name", list->GetName());
      record.AddValue("default", list->GetId() == defaultId ? 1 : 0);
      record.AddValue("description", list->GetDescription());
      record.AddValue("id", static_cast<int>(list->GetId()));
      records.push_back(std::move(record));
    }
  }
  AddSorted(records, SortColumnOf(sortColumn), result);
  return true;
}

bool TSettingsModule::GetActionList(uint32_t listId, TNameValueList& result, TString& error) {
  TListLocks locks(m_core.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
  if (!locks.Lock(m_lockTimeoutMs)) {
    error = kLocked;
    return false;
  }
  const TAlarmActionList* list = m_core.FindActionList(listId);
  if (list == nullptr) {
    error = kListDeleted;
    return false;
  }
  result.AddPair("id", static_cast<int>(list->GetId()));
  result.AddPair("name", list->GetName());
  result.AddPair("description", list->GetDescription());
  result.AddPair("default", list->GetId() == m_core.GetDefaultActionListId() ? 1 : 0);
  return true;
}

bool TSettingsModule::MakeDefaultActionList(uint32_t listId, TString& error) {
  {
    TListLocks locks(m_core.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    if (!locks.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return false;
    }
    if (m_core.FindActionList(listId) == nullptr) {
      error = kActionListDeleted;
      return false;
    }
    m_core.SetDefaultActionListId(listId);
  }
  m_core.SaveSettings(false);
  return true;
}

bool TSettingsModule::GetDependencyTreeList(TNameValueList& result, int sortColumn,
                                            TString& error) {
  std::vector<TPropertyRecord> records;
  {
    TListLocks locks(m_core.GetListLocks(), {{TListLocks::kDependencyTrees, TListLocks::kRead}});
    if (!locks.Lock(m_lockTimeoutMs)) {
      error = kLocked;
      return false;
    }
    for (int i = 0; i < m_core.GetDependencyTreeCount(); ++i) {
      const TRefPtr<TDependencyTree> tree = m_core.GetDependencyTree(i);
      if (!tree) continue;
      TPropertyRecord record;
      record.AddValue("name", tree->GetName());
      record.AddValue("description", tree->GetDescription());
      record.AddValue("id", static_cast<int>(tree->GetId()));
      records.push_back(std::move(record));
    }
  }
  AddSorted(records, SortColumnOf(sortColumn), result);
  return true;
}

bool TSettingsModule::GetReportList(TNameValueList& result, TString& error) {
  IReportModule* reports = Target(m_core.GetReportModule(), error);
  return reports != nullptr && reports->GetReportList(result, 0, error);
}

bool TSettingsModule::GetOperatorList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = Target(m_core.GetOperatorModule(), error);
  return operators != nullptr && operators->GetOperatorList(result, 0, error);
}

bool TSettingsModule::GetGroupList(TNameValueList& result, TString& error) {
  IOperatorModule* operators = Target(m_core.GetOperatorModule(), error);
  return operators != nullptr && operators->GetGroupList(result, 0, error);
}

bool TSettingsModule::GetAgentList(TNameValueList& result, int, int sortColumn,
                                   const TString& operatorLogin, bool ownObjectsOnly, bool further,
                                   TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->GetAgentList(result, 0, operatorLogin, ownObjectsOnly,
                                                     sortColumn, further, error);
}

bool TSettingsModule::GetObjectList(TNameValueList& result, const TString& operatorLogin,
                                    bool ownObjectsOnly, int sortIndex, int further,
                                    TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  // True for a failure: the object module answers 0 for success.
  return objects == nullptr || objects->GetObjectList(result, operatorLogin, ownObjectsOnly,
                                                      sortIndex, error, 0, further) != 0;
}

bool TSettingsModule::GetNetworkList(TNameValueList& result, int flag, TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->GetNetworkList(result, flag, error, 0);
}

bool TSettingsModule::GetObjectDescriptionList(TNameValueList& result, TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectDescriptionList(result, error);
}

bool TSettingsModule::GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                                         TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectNamesById(ids, names, error);
}

bool TSettingsModule::GetObjectAgentList(const TPtrArray<uint32_t>& agentIds,
                                         TNameValueList& result, TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->GetObjectAgentList(agentIds, result, error);
}

bool TSettingsModule::DeleteObjectsAndAgents(const TString& objectIds, const TString& agents,
                                             const TString& operatorLogin, uint32_t access,
                                             bool ownObjectsOnly, TString& error) {
  IObjectModule* objects = Target(m_core.GetObjectModule(), error);
  return objects != nullptr && objects->DeleteObjectsAndAgents(objectIds, agents, operatorLogin,
                                                               access, ownObjectsOnly, error);
}

bool TSettingsModule::GetGraphInputList(TNameValueList& result, TString& error, int first,
                                        int second) {
  IReportModule* reports = Target(m_core.GetReportModule(), error);
  return reports != nullptr && reports->GetGraphInputList(result, error, first, second);
}

}  // namespace ov
