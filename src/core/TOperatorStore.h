// TOperatorStore: the operator list, the operator-group list and the default group id
// (TAVRIX_OP_DEF). Owned by the model, which hands it out through GetOperatorStore; its two
// locks are the operators lock and the operator-groups lock of the manager's TListLocks::TSet.
// Not thread-safe by itself: unless an operation says it takes its locks itself, the caller
// holds them (see below).
#pragma once

#include <cstdint>
#include <functional>

#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TOperatorStore {
 public:
  // Marks the settings as changed (the manager's delayed save); the store calls it after a
  // change it makes under its own locks.
  using TSettingsChanged = std::function<void()>;

  TOperatorStore(TListLocks::TSet& locks, TSettingsChanged settingsChanged);
  TOperatorStore(const TOperatorStore&) = delete;
  TOperatorStore& operator=(const TOperatorStore&) = delete;

  // The two locks, for tests that hold one from another thread; code takes them through
  // TListLocks on the same set, in the global order.
  TReadWriteLock& GetOperatorLock() { return m_locks.Get(TListLocks::kOperators); }
  TReadWriteLock& GetOperatorGroupLock() { return m_locks.Get(TListLocks::kOperatorGroups); }

  // Unless an operation says it takes its locks itself, the caller holds the operators lock
  // (operator operations) or the operator-groups lock (group operations): as a reader to find,
  // as a writer to add or delete. Pointers returned are borrowed: valid while the caller holds
  // that lock. Logins and names are compared exactly, case-sensitively; finds return the
  // first match in list order.

  // ---- Operators ----
  // A new operator: false when an operator with the same login exists; otherwise it gets a
  // new id and is appended (reference taken).
  bool AddOperator(TOperator* op);
  // An operator read from the settings file, appended with its stored id.
  void AddLoadedOperator(TOperator* op);
  TOperator* FindOperator(uint32_t id) const;
  TOperator* FindOperatorByName(const char* login) const;
  // The operator with that login whose password is `password` (checked against its hash).
  TOperator* FindOperatorByLogin(const char* login, const char* password) const;
  int GetOperatorCount() const { return m_operators.GetCount(); }
  // REQUIRES: 0 <= index < GetOperatorCount().
  TOperator* GetOperator(int index) const { return m_operators[index].Get(); }
  void GetOperatorIds(TPtrArray<uint32_t>& ids) const;
  // Operators whose rights have at least one bit of the mask.
  int CountOperatorsWithRights(uint32_t mask) const;
  // REQUIRES: the operators and the operator-groups lock held as a writer. Takes the operator
  // out of the list and out of every group (a group it led is left without a manager). False
  // when no operator has the id.
  bool RemoveOperator(uint32_t id);
  // Quick-login key: makes a new access key for the operator (operators lock as a writer,
  // 9000 ms) and marks the settings as changed; key gets the key, the only time it can be
  // shown. False (key empty) for an unknown operator or a lock not had.
  bool MakeOperatorQuickLoginKey(uint32_t operatorId, TString& key);
  // A copy of the operator with that login (or id), taken under the operators lock as a
  // reader, which this takes itself within timeoutMs (TReadWriteLock::kInfinite: no limit),
  // for callers that only read its fields. REQUIRES: the operators lock not held.
  enum class TCopy : uint8_t { kCopied, kNotFound, kLocked };
  TCopy CopyOperatorByName(const char* login, uint32_t timeoutMs, TOperator& copy);
  TCopy CopyOperator(uint32_t id, uint32_t timeoutMs, TOperator& copy);
  // With the settings version "1.0": rewrites every operator's rights mask to the current
  // set of bits. REQUIRES: the operators lock held as a writer.
  void UpgradeOperatorRights(const TString& settingsVersion);

  // ---- Operator groups ----
  // A new group: gets a new id and is appended (reference taken).
  bool AddOperatorGroup(TOperatorGroup* group);
  // A group read from the settings file, appended with its stored id.
  void AddLoadedOperatorGroup(TOperatorGroup* group);
  TOperatorGroup* FindOperatorGroup(uint32_t id) const;
  TOperatorGroup* FindOperatorGroupByName(const char* name) const;
  int GetOperatorGroupCount() const { return m_operatorGroups.GetCount(); }
  // REQUIRES: 0 <= index < GetOperatorGroupCount().
  TOperatorGroup* GetOperatorGroup(int index) const { return m_operatorGroups[index].Get(); }
  void GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const;
  // Appends the id of every group that holds the operator.
  void GetOperatorGroupIdsOfOperator(TPtrArray<uint32_t>& ids, uint32_t operatorId) const;
  // The n-th group (from 0, in list order) that holds the operator; null after the last.
  TOperatorGroup* GetOperatorGroupOfOperator(uint32_t operatorId, int n) const;
  // REQUIRES: the operator-groups lock held as a writer. False when no group has the id.
  bool RemoveOperatorGroup(uint32_t id);
  // TAVRIX_OP_DEF (0xFFFFFFFF while there is none).
  void SetDefaultOperatorGroupId(uint32_t id) {
    m_defaultOperatorGroupId = static_cast<int32_t>(id);
  }
  uint32_t GetDefaultOperatorGroupId() const {
    return static_cast<uint32_t>(m_defaultOperatorGroupId);
  }

  // Shutdown: both lists emptied, both locks taken as writers without limit (every other
  // thread has ended).
  void ClearOperatorLists();

 private:
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // The copy of what find(this) returns, under the operators lock (reader, timeoutMs).
  template <typename Find>
  TCopy CopyFound(uint32_t timeoutMs, TOperator& copy, Find find);

  TListLocks::TSet& m_locks;
  TSettingsChanged m_settingsChanged;
  // Guarded by the operators lock and the operator-groups lock.
  TPtrArray<TRefPtr<TOperator>> m_operators;
  TPtrArray<TRefPtr<TOperatorGroup>> m_operatorGroups;
  int32_t m_defaultOperatorGroupId = -1;  // TAVRIX_OP_DEF
};

}  // namespace ov
