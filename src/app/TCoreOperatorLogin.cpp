#include "app/TCoreOperatorLogin.h"

#include <string>

#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TPasswordHash.h"
#include "core/TTavrixCore.h"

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

bool TCoreOperatorLogin::Login(const TString& name, const TString& password, TLoginInfo& info,
                               TString& error) {
  TString stored;
  bool found = false;
  {
    TListLocks guard(m_core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
    if (!guard.Lock(TTavrixCore::kLockTimeoutMs)) {
      error = kLocked;
      return false;
    }
    if (const TOperator* op = m_core.FindOperatorByName(name)) {
      found = true;
      stored = op->GetPasswordHash();
      info.m_rights = op->GetRights();
      info.m_showTips = op->GetShowTips();
      info.m_simpleInterface = op->GetSimpleInterface();
      info.m_showSetupGuide = op->GetShowWizard();
      info.m_compressionKb = op->GetThreshold();
    }
  }
  const bool matches = TPasswordHash::Verify(password, found ? stored : DecoyHash());
  if (!found || !matches) {
    error = kLoginFailed;
    return false;
  }
  return true;
}

uint32_t TCoreOperatorLogin::GetOperatorRights(const TString& name, TString& error,
                                               bool waitWithoutLimit) {
  TListLocks guard(m_core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  if (!guard.Lock(waitWithoutLimit ? TReadWriteLock::kInfinite : TTavrixCore::kLockTimeoutMs)) {
    error = kLocked;
    return 0;
  }
  const TOperator* op = m_core.FindOperatorByName(name);
  if (op == nullptr) {
    error = kOperatorDeleted;
    return 0;
  }
  return op->GetRights();
}

bool TCoreOperatorLogin::OperatorExists(const TString& name) {
  TListLocks guard(m_core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  return guard.Lock(TTavrixCore::kLockTimeoutMs) && m_core.FindOperatorByName(name) != nullptr;
}

bool TCoreOperatorLogin::CheckQuickLoginKey(const TString& name, const TString& key) {
  TOperator copy;
  bool found = false;
  {
    TListLocks guard(m_core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
    if (!guard.Lock(TTavrixCore::kLockTimeoutMs)) return false;
    const TOperator* op = m_core.FindOperatorByName(name);
    if (op != nullptr && op->HasQuickLoginKey()) {
      copy = *op;
      found = true;
    }
  }
  if (!found) {
    TPasswordHash::VerifyKey(key, DecoyKeyHash());
    return false;
  }
  return copy.CheckQuickLoginKey(key);
}

}  // namespace ov
