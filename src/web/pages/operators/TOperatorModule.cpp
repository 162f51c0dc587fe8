#include "web/ModuleLocks.h"
#include "web/pages/operators/TOperatorModule.h"

#include <string>

#include "core/TInitSettings.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TOperatorStore.h"
#include "core/TPasswordHash.h"

namespace ov {
namespace {

// Verified in place of a missing operator's hash, so an unknown name takes as long to refuse
// as a wrong password and the answer time does not tell which names exist.
const TString& DecoyHash() {
  static const TString hash = TPasswordHash::Hash("no operator has this password");
  return hash;
}

// Checked in place of a missing operator's or key's hash, so every refusal of a quick login
// costs the same and the answer time does not tell who has a key.
// A well-formed value that no key digests to (all-zero digest).
const TString& DecoyKeyHash() {
  static const TString hash(std::string(TPasswordHash::kKeyPrefix) + std::string(32, '5') + "$" +
                            std::string(64, '0'));
  return hash;
}

}  // namespace

bool TOperatorModule::Login(const TString& name, const TString& password, TLoginInfo& info,
                            TString& error) {
  TOperator op;
  const TOperatorStore::TCopy copied =
      m_context.GetModel().GetOperatorStore().CopyOperatorByName(name, m_lockTimeoutMs, op);
  if (copied == TOperatorStore::TCopy::kLocked) {
    error = kLocked;
    return false;
  }
  const bool found = copied == TOperatorStore::TCopy::kCopied;
  if (found) {
    info.m_rights = op.GetRights();
    info.m_showTips = op.GetShowTips();
    info.m_simpleInterface = op.GetSimpleInterface();
    info.m_showSetupGuide = op.GetShowWizard();
    info.m_compressionKb = op.GetThreshold();
  }
  // An operator whose password was never set has no hash and is refused like a wrong one.
  const bool matches =
      TPasswordHash::Verify(password, found ? op.GetPasswordHash() : DecoyHash());
  if (!found || !matches) {
    error = kLoginFailed;
    return false;
  }
  return true;
}

uint32_t TOperatorModule::GetOperatorRights(const TString& name, TString& error,
                                            bool waitWithoutLimit) {
  TOperator op;
  switch (m_context.GetModel().GetOperatorStore().CopyOperatorByName(
      name, waitWithoutLimit ? TReadWriteLock::kInfinite : m_lockTimeoutMs, op)) {
    case TOperatorStore::TCopy::kLocked:
      error = kLocked;
      return 0;
    case TOperatorStore::TCopy::kNotFound:
      error = kOperatorDeleted;
      return 0;
    case TOperatorStore::TCopy::kCopied:
      break;
  }
  return op.GetRights();
}

bool TOperatorModule::OperatorExists(const TString& name) {
  TOperator op;
  return m_context.GetModel().GetOperatorStore().CopyOperatorByName(name, m_lockTimeoutMs, op) ==
         TOperatorStore::TCopy::kCopied;
}

bool TOperatorModule::CheckQuickLoginKey(const TString& name, const TString& key) {
  TOperator copy;
  const TOperatorStore::TCopy copied =
      m_context.GetModel().GetOperatorStore().CopyOperatorByName(name, m_lockTimeoutMs, copy);
  if (copied == TOperatorStore::TCopy::kLocked) return false;
  if (copied != TOperatorStore::TCopy::kCopied || !copy.HasQuickLoginKey()) {
    TPasswordHash::VerifyKey(key, DecoyKeyHash());
    return false;
  }
  return copy.CheckQuickLoginKey(key);
}

bool TOperatorModule::OperatorHasRight(uint32_t operatorId, uint32_t rights, TString& error) {
  TOperator op;
  const TOperatorStore::TCopy copied =
      m_context.GetModel().GetOperatorStore().CopyOperator(operatorId, m_lockTimeoutMs, op);
  if (copied == TOperatorStore::TCopy::kLocked) error = kLocked;
  return copied == TOperatorStore::TCopy::kCopied && (op.GetRights() & rights) != 0;
}

bool TOperatorModule::OperatorHasRightByName(const TString& login, uint32_t rights,
                                             TString& error) {
  TOperator op;
  const TOperatorStore::TCopy copied =
      m_context.GetModel().GetOperatorStore().CopyOperatorByName(login, m_lockTimeoutMs, op);
  if (copied == TOperatorStore::TCopy::kLocked) error = kLocked;
  return copied == TOperatorStore::TCopy::kCopied && (op.GetRights() & rights) != 0;
}

int64_t TOperatorModule::GetOperatorIdByName(const TString& login, TString& error) {
  TOperator op;
  const TOperatorStore::TCopy copied =
      m_context.GetModel().GetOperatorStore().CopyOperatorByName(login, m_lockTimeoutMs, op);
  if (copied == TOperatorStore::TCopy::kLocked) error = kLocked;
  return copied == TOperatorStore::TCopy::kCopied ? static_cast<int64_t>(op.GetId()) : -1;
}

bool TOperatorModule::GetGroup(uint32_t groupId, TNameValueList& result, TString& error) {
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  const TOperatorGroup* group = m_context.GetModel().GetOperatorStore().FindOperatorGroup(groupId);
  if (group == nullptr) {
    error = "Group not found";
    return false;
  }
  result.AddPair("groupname", group->GetName());
  result.AddPair("groupdescription", group->GetDescription());
  result.AddPair("groupid", TString::Formatted("%u", group->GetId()));
  result.AddPair(
      "default",
      groupId == m_context.GetModel().GetOperatorStore().GetDefaultOperatorGroupId() ? "1" : "0");
  result.AddPair("leaderid", TString::Formatted("%u", group->GetLeaderId()));
  for (int i = 0; i < group->GetOperatorIds().GetCount(); ++i) {
    result.AddPair("operatorid", TString::Formatted("%u", group->GetOperatorIds().GetAt(i)));
  }
  return true;
}

}  // namespace ov
