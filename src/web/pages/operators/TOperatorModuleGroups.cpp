// The operator module's operations over the manager's operator groups: the list, the look-up
// by name, the store of the group form, the delete and its refusals, and the mail addresses
// of a group's members.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TOperatorStore.h"
#include "foundation/TPropertyRecord.h"
#include "web/ModuleLocks.h"
#include "web/PageUtil.h"
#include "web/pages/operators/TOperatorModule.h"

namespace ov {
namespace {

TPropertyRecord GroupRow(const TOperatorGroup& group, uint32_t defaultId) {
  TPropertyRecord row;
  row.AddValue("groupname", group.GetName());
  row.AddValue("groupdescription", group.GetDescription());
  row.AddValue("groupid", TString::Formatted("%u", group.GetId()));
  row.AddValue("default", group.GetId() == defaultId ? "1" : "0");
  return row;
}

}  // namespace

bool TOperatorModule::GetGroupList(TNameValueList& result, int sortIndex, TString& error) {
  return CollectGroups(result, nullptr, sortIndex, error);
}

bool TOperatorModule::GetGroupSelectList(TNameValueList& result, uint32_t operatorId, int sortIndex,
                                         TString& error) {
  return CollectGroups(result, &operatorId, sortIndex, error);
}

bool TOperatorModule::CollectGroups(TNameValueList& result, const uint32_t* memberId, int sortIndex,
                                    TString& error) {
  // Both lists as readers, in the global order: the member ids are operators' ids.
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  std::vector<TPropertyRecord> records;
  for (int i = 0; i < store.GetOperatorGroupCount(); ++i) {
    const TOperatorGroup& group = *store.GetOperatorGroup(i);
    if (memberId == nullptr || group.ContainsOperator(*memberId)) {
      records.push_back(GroupRow(group, store.GetDefaultOperatorGroupId()));
    }
  }
  guard.Unlock();
  AddRecordsSorted(records,
                   sortIndex == -1  ? ""
                   : sortIndex == 1 ? "groupdescription"
                                    : "groupname",
                   result);
  return true;
}

int64_t TOperatorModule::GetGroupIdByName(const TString& name, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return 0;
  const TOperatorGroup* group =
      m_context.GetModel().GetOperatorStore().FindOperatorGroupByName(name.CStr());
  return group != nullptr ? static_cast<int64_t>(group->GetId()) : -1;
}

uint32_t TOperatorModule::GetDefaultGroupId() {
  return m_context.GetModel().GetOperatorStore().GetDefaultOperatorGroupId();
}

bool TOperatorModule::StoreGroup(uint32_t groupId, const TString& name, const TString& description,
                                 bool makeDefault, const std::vector<uint32_t>& members,
                                 uint32_t managerId, TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TOperatorStore& store = m_context.GetModel().GetOperatorStore();
    TRefPtr<TOperatorGroup> group;
    if (groupId == 0) {
      group = MakeRef<TOperatorGroup>();
      store.AddOperatorGroup(group.Get());
    } else {
      group = store.FindOperatorGroup(groupId);
      if (!group) {
        error = "Group not found";
        return false;
      }
    }
    // Some group is always the default: a cleared box leaves the mark where it is.
    if (makeDefault) store.SetDefaultOperatorGroupId(group->GetId());
    group->SetName(name.CStr());
    group->SetDescription(description.CStr());
    group->ClearOperatorIds();
    group->SetLeaderId(managerId);
    for (uint32_t id : members) group->AddOperatorId(id);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TOperatorModule::CanDeleteGroup(uint32_t groupId, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  if (store.GetOperatorGroupCount() == 1) {
    error = "Illegal to remove the last group";
    return false;
  }
  if (groupId == store.GetDefaultOperatorGroupId()) {
    error = "Illegal to remove the default group";
    return false;
  }
  return true;
}

bool TOperatorModule::DeleteGroup(uint32_t groupId, TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().DeleteOperatorGroup(groupId);
  }
  m_context.SaveSettings(false);
  return true;
}

namespace {

// The operator's addresses, each without the blanks written beside a separator.
void AppendAddresses(const TOperator& op, TPtrArray<TString>& addresses) {
  TPtrArray<TString> list;
  op.GetEmailList(list);
  for (int i = 0; i < list.GetCount(); ++i) {
    TString address = list.GetAt(i);
    address.Trim();
    if (!address.IsEmpty()) addresses.Add(address);
  }
}

}  // namespace

void TOperatorModule::GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                                             TPtrArray<TString>& addresses) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!guard.Lock(m_lockTimeoutMs)) return;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  if (operatorId != 0) {
    if (const TOperator* op = store.FindOperator(operatorId)) AppendAddresses(*op, addresses);
  }
  if (groupId == 0) return;
  const TOperatorGroup* group = store.FindOperatorGroup(groupId);
  if (group == nullptr) return;
  for (int i = 0; i < group->GetOperatorIds().GetCount(); ++i) {
    // A member that no longer exists is skipped.
    if (const TOperator* op = store.FindOperator(group->GetOperatorIds().GetAt(i))) {
      AppendAddresses(*op, addresses);
    }
  }
}

}  // namespace ov
