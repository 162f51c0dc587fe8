#include "core/TOperatorStore.h"

#include <utility>

#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"

namespace ov {

namespace {

bool SameText(const TString& text, const char* other) {
  return other != nullptr && text == other;
}

}  // namespace

TOperatorStore::TOperatorStore(TListLocks::TSet& locks, TSettingsChanged settingsChanged)
    : m_locks(locks), m_settingsChanged(std::move(settingsChanged)) {}

// ---- Operators ----

bool TOperatorStore::AddOperator(TOperator* op) {
  if (op == nullptr) return false;
  if (FindOperatorByName(op->GetUserName()) != nullptr) return false;
  op->SetId(GetIdCounter().NextId());
  m_operators.Add(TRefPtr<TOperator>(op));
  return true;
}

void TOperatorStore::AddLoadedOperator(TOperator* op) {
  if (op != nullptr) m_operators.Add(TRefPtr<TOperator>(op));
}

TOperator* TOperatorStore::FindOperator(uint32_t id) const { return FindById(m_operators, id); }

TOperator* TOperatorStore::FindOperatorByName(const char* login) const {
  return FindByName(m_operators, login, [](const TOperator& op) { return op.GetUserName(); });
}

TOperator* TOperatorStore::FindOperatorByLogin(const char* login, const char* password) const {
  if (password == nullptr) return nullptr;
  for (const TRefPtr<TOperator>& op : m_operators) {
    if (SameText(op->GetUserName(), login) && op->CheckPassword(password)) return op.Get();
  }
  return nullptr;
}

void TOperatorStore::GetOperatorIds(TPtrArray<uint32_t>& ids) const {
  AppendIds(m_operators, ids);
}

int TOperatorStore::CountOperatorsWithRights(uint32_t mask) const {
  int count = 0;
  for (const TRefPtr<TOperator>& op : m_operators) {
    if ((op->GetRights() & mask) != 0) ++count;
  }
  return count;
}

bool TOperatorStore::RemoveOperator(uint32_t id) {
  const int index = IndexOfId(m_operators, id);
  if (index < 0) return false;
  m_operators.RemoveAt(index);
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    group->RemoveOperatorId(id);
    if (group->GetLeaderId() == id) group->SetLeaderId(0);
  }
  return true;
}

bool TOperatorStore::MakeOperatorQuickLoginKey(uint32_t operatorId, TString& key) {
  key = TString();
  {
    TListLocks operators(m_locks, {{TListLocks::kOperators, TListLocks::kWrite}});
    if (!operators.Lock(kLockTimeoutMs)) return false;
    TOperator* op = FindOperator(operatorId);
    if (op == nullptr) return false;
    key = op->MakeQuickLoginKey();
  }
  if (m_settingsChanged) m_settingsChanged();
  return true;
}

template <typename Find>
TOperatorStore::TCopy TOperatorStore::CopyFound(uint32_t timeoutMs, TOperator& copy, Find find) {
  TListLocks operators(m_locks, {{TListLocks::kOperators, TListLocks::kRead}});
  if (!operators.Lock(timeoutMs)) return TCopy::kLocked;
  const TOperator* op = find(*this);
  if (op == nullptr) return TCopy::kNotFound;
  copy = *op;
  return TCopy::kCopied;
}

TOperatorStore::TCopy TOperatorStore::CopyOperatorByName(const char* login, uint32_t timeoutMs,
                                                         TOperator& copy) {
  return CopyFound(timeoutMs, copy,
                   [login](const TOperatorStore& store) { return store.FindOperatorByName(login); });
}

TOperatorStore::TCopy TOperatorStore::CopyOperator(uint32_t id, uint32_t timeoutMs,
                                                   TOperator& copy) {
  return CopyFound(timeoutMs, copy,
                   [id](const TOperatorStore& store) { return store.FindOperator(id); });
}

void TOperatorStore::UpgradeOperatorRights(const TString& settingsVersion) {
  if (settingsVersion != "1.0") return;
  for (const TRefPtr<TOperator>& op : m_operators) {
    uint32_t rights = op->GetRights();
    if ((rights & TOperator::kRightObjectsRead) != 0) {
      rights |= TOperator::kRightNetworksRead | TOperator::kRightAgentsRead;
    }
    if ((rights & TOperator::kRightObjectsWrite) != 0) {
      rights |= TOperator::kRightActionLists | TOperator::kRightNetworksWrite |
                TOperator::kRightAgentsWrite | TOperator::kRightDependency;
    }
    if ((rights & TOperator::kOldGroupsRight) != 0) rights |= TOperator::kRightGroupsWrite;
    // A change right includes its read right.
    static const struct {
      uint32_t write;
      uint32_t read;
    } kPairs[] = {
        {TOperator::kRightAgentsWrite, TOperator::kRightAgentsRead},
        {TOperator::kRightObjectsWrite, TOperator::kRightObjectsRead},
        {TOperator::kRightNetworksWrite, TOperator::kRightNetworksRead},
        {TOperator::kRightGroupsWrite, TOperator::kRightGroupsRead},
    };
    for (const auto& pair : kPairs) {
      if ((rights & pair.write) != 0) rights &= ~pair.read;
    }
    op->SetRights(rights);
  }
}

// ---- Operator groups ----

bool TOperatorStore::AddOperatorGroup(TOperatorGroup* group) {
  if (group == nullptr) return false;
  group->SetId(GetIdCounter().NextId());
  m_operatorGroups.Add(TRefPtr<TOperatorGroup>(group));
  return true;
}

void TOperatorStore::AddLoadedOperatorGroup(TOperatorGroup* group) {
  if (group != nullptr) m_operatorGroups.Add(TRefPtr<TOperatorGroup>(group));
}

TOperatorGroup* TOperatorStore::FindOperatorGroup(uint32_t id) const {
  return FindById(m_operatorGroups, id);
}

TOperatorGroup* TOperatorStore::FindOperatorGroupByName(const char* name) const {
  return FindByName(m_operatorGroups, name,
                    [](const TOperatorGroup& group) { return group.GetName(); });
}

void TOperatorStore::GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const {
  AppendIds(m_operatorGroups, ids);
}

void TOperatorStore::GetOperatorGroupIdsOfOperator(TPtrArray<uint32_t>& ids,
                                                   uint32_t operatorId) const {
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->ContainsOperator(operatorId)) ids.Add(group->GetId());
  }
}

TOperatorGroup* TOperatorStore::GetOperatorGroupOfOperator(uint32_t operatorId, int n) const {
  if (n < 0) return nullptr;
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->ContainsOperator(operatorId) && n-- == 0) return group.Get();
  }
  return nullptr;
}

bool TOperatorStore::RemoveOperatorGroup(uint32_t id) {
  const int index = IndexOfId(m_operatorGroups, id);
  if (index < 0) return false;
  m_operatorGroups.RemoveAt(index);
  return true;
}

void TOperatorStore::ClearOperatorLists() {
  TListLocks lists(m_locks, {{TListLocks::kOperators, TListLocks::kWrite},
                             {TListLocks::kOperatorGroups, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);
  m_operators = TPtrArray<TRefPtr<TOperator>>();
  m_operatorGroups = TPtrArray<TRefPtr<TOperatorGroup>>();
}

}  // namespace ov
