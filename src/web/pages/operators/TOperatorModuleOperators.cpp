// The operator module's operations over the manager's operators: the list with each
// operator's first group and duty, one operator's values, the groups of one operator, the
// store of the operator form with its quick-login key, the delete and its refusals.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/IScheduler.h"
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

constexpr const char* kPasswordMask = "******";

// The first `length` characters of the text.
TString Cut(const TString& text, int length) {
  return text.GetLength() > length ? text.Left(length) : text;
}

}  // namespace

bool TOperatorModule::GetOperatorList(TNameValueList& result, int sortIndex, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead},
                                              {TListLocks::kScheduler, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  const IScheduler* scheduler = m_context.GetScheduler();
  std::vector<TPropertyRecord> records;
  for (int i = 0; i < store.GetOperatorCount(); ++i) {
    const TOperator& op = *store.GetOperator(i);
    TPropertyRecord row;
    row.AddValue("username", op.GetUserName());
    row.AddValue("operatorid", TString::Formatted("%u", op.GetId()));
    row.AddValue("description", op.GetDescription());
    const TOperatorGroup* group = store.GetOperatorGroupOfOperator(op.GetId(), 0);
    row.AddValue("alarmgroup", group != nullptr ? group->GetName() : TString());
    const bool onDuty = scheduler != nullptr && scheduler->IsOperatorOnDuty(op.GetId());
    row.AddValue("availablenow", onDuty ? "1" : "0");
    records.push_back(std::move(row));
  }
  guard.Unlock();
  const char* column = sortIndex == -1  ? ""
                       : sortIndex == 1 ? "alarmgroup"
                       : sortIndex == 2 ? "description"
                                        : "username";
  AddRecordsSorted(records, column, result);
  return true;
}

bool TOperatorModule::GetOperator(uint32_t operatorId, TNameValueList& result, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  const TOperator* op = store.FindOperator(operatorId);
  if (op == nullptr) {
    error = "Operator does not exist";
    return false;
  }
  TString name, phone, cell, address1, address2, other;
  op->GetInfo(name, phone, cell, address1, address2, other);
  const TOperatorGroup* group = store.GetOperatorGroupOfOperator(operatorId, 0);
  result.AddPair("username", op->GetUserName());
  // Never the password itself: only whether one is stored.
  result.AddPair("password", op->HasPassword() ? kPasswordMask : "");
  result.AddPair("sms", op->GetSmsNumbers());
  result.AddPair("description", op->GetDescription());
  result.AddPair("email", op->GetEmail());
  result.AddPair("popserver", op->GetEmailServer());
  result.AddPair("alarmgroup", group != nullptr ? group->GetName() : TString());
  result.AddPair("operatorid", TString::Formatted("%u", op->GetId()));
  result.AddPair("access", TString::Formatted("%u", op->GetRights()));
  result.AddPair("pagegate", op->GetPageGateId());
  result.AddPair("tipoftheday", op->GetShowTips() ? 1 : 0);
  result.AddPair("simpleinterface", op->GetSimpleInterface() ? 1 : 0);
  result.AddPair("usewizard", op->GetShowWizard() ? 1 : 0);
  result.AddPair("threshold", TString::Formatted("%u", op->GetThreshold()));
  result.AddPair("infoname", name);
  result.AddPair("infophone", phone);
  result.AddPair("infocell", cell);
  result.AddPair("infoadditional", other);
  result.AddPair("infoaddress1", address1);
  result.AddPair("infoaddress2", address2);
  result.AddPair("hasaccesskey", op->HasQuickLoginKey() ? 1 : 0);
  return true;
}

bool TOperatorModule::GetOperatorNames(const TPtrArray<uint32_t>& ids, TPropertyRecord& result,
                                       TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  for (int i = 0; i < ids.GetCount(); ++i) {
    if (const TOperator* op = store.FindOperator(ids.GetAt(i))) {
      // One child record per operator, as the interface promises: its readers walk the
      // children, and pairs of one name would all read as the first.
      TPropertyRecord name;
      name.AddValue("username", op->GetUserName());
      result.AddChild(name);
    }
  }
  return true;
}

bool TOperatorModule::StoreOperator(const TOperatorFields& fields, uint32_t editorRights,
                                    TStoredOperator& stored, TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TOperatorStore& store = m_context.GetModel().GetOperatorStore();
    TRefPtr<TOperator> op;
    if (fields.id == 0) {
      op = MakeRef<TOperator>();
      op->SetUserName(fields.login.CStr());
      if (!store.AddOperator(op.Get())) {
        error = "An operator with this username already exists";
        return false;
      }
    } else {
      op = store.FindOperator(fields.id);
      if (!op) {
        error = kOperatorDeleted;
        return false;
      }
    }
    op->SetRights(MergeRights(editorRights, fields.rights, fields.id == 0 ? 0 : op->GetRights()));
    if (fields.password != kPasswordMask) op->SetPassword(fields.password.CStr());
    op->SetDescription(fields.description.CStr());
    op->SetEmail(fields.email.CStr());
    op->SetEmailServer("");
    op->SetSmsNumbers(fields.sms.CStr());
    op->SetPageGateId(fields.pageGate.CStr());
    op->SetShowTips(fields.showTips);
    op->SetSimpleInterface(fields.simpleInterface);
    op->SetShowWizard(fields.showWizard);
    op->SetThreshold(fields.thresholdKb);
    op->SetInfo(Cut(fields.infoName, 64).CStr(), Cut(fields.infoPhone, 20).CStr(),
                Cut(fields.infoCell, 20).CStr(), Cut(fields.address1, 64).CStr(),
                Cut(fields.address2, 64).CStr(), Cut(fields.additional, 255).CStr());
    stored.login = op->GetUserName();
    stored.rights = op->GetRights();
    // Quick login and the data extraction interface need the key; only its hash is kept.
    if (op->HasRight(TOperator::kRightQuickLogin) &&
        (!op->HasQuickLoginKey() || fields.newAccessKey)) {
      stored.accessKey = op->MakeQuickLoginKey();
    }
  }
  m_context.SaveSettings(false);
  return true;
}

bool TOperatorModule::CanDeleteOperator(uint32_t operatorId, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  if (store.GetOperatorCount() == 1) {
    error = "Illegal to remove the last operator";
    return false;
  }
  const TOperator* op = store.FindOperator(operatorId);
  if (op != nullptr && op->HasRight(TOperator::kRightGroupsWrite) &&
      store.CountOperatorsWithRights(TOperator::kRightGroupsWrite) <= 1) {
    error = "Illegal to remove the last operator with group/operator modify access";
    return false;
  }
  return true;
}

bool TOperatorModule::DeleteOperator(uint32_t operatorId, TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                                {TListLocks::kOperatorGroups, TListLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    m_context.GetModel().DeleteOperator(operatorId);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TOperatorModule::StoreOwnSettings(const TOperatorFields& fields, TString& login,
                                       TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    TOperator* op = m_context.GetModel().GetOperatorStore().FindOperator(fields.id);
    if (op == nullptr) {
      error = kOperatorDeleted;
      return false;
    }
    if (!fields.password.IsEmpty() && fields.password != kPasswordMask) {
      op->SetPassword(fields.password.CStr());
    }
    op->SetEmail(fields.email.CStr());
    op->SetSmsNumbers(fields.sms.CStr());
    op->SetPageGateId(fields.pageGate.CStr());
    op->SetShowTips(fields.showTips);
    op->SetSimpleInterface(fields.simpleInterface);
    op->SetThreshold(fields.thresholdKb);
    op->SetShowWizard(fields.showWizard);
    login = op->GetUserName();
  }
  m_context.SaveSettings(false);
  return true;
}

bool TOperatorModule::CloseSetupGuide(const TString& login) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite}});
    if (!guard.Lock(m_lockTimeoutMs)) return false;
    TOperator* op = m_context.GetModel().GetOperatorStore().FindOperatorByName(login.CStr());
    if (op == nullptr) return false;
    op->SetShowWizard(false);
  }
  m_context.SaveSettings(false);
  return true;
}

int TOperatorModule::CountOperatorsWithRight(uint32_t rights, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return 0;
  return m_context.GetModel().GetOperatorStore().CountOperatorsWithRights(rights);
}

}  // namespace ov
