// The manager's operations on operators and operator groups: the two lists, the deletes with
// their cascades, the default administrator, the group validation and the rights upgrade of
// older settings files.
#include <cstring>

#include "core/TListLocks.h"
#include "core/TPasswordHash.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"
#include "foundation/TKeyValueFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

bool SameText(const TString& text, const char* other) {
  return other != nullptr && text == other;
}

// A value of jelm.dat, or the fallback when the key is missing or blank (the file reader
// trims values and drops empty ones, so no account gets an empty login or password).
TString FirstAdminValue(const TKeyValueFile& file, const char* key, const TString& fallback) {
  TString value = file.GetValue(key);
  value.Trim();
  return value.IsEmpty() ? fallback : value;
}

// The id of the operator with the login, looked up under the operators' read lock; false when
// the lock times out or no operator has that login.
bool OperatorIdOfLogin(TTavrixCore& core, const char* login, uint32_t& operatorId) {
  TListLocks operators(core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead}});
  if (!operators.Lock(TTavrixCore::kLockTimeoutMs)) return false;
  const TOperator* op = core.FindOperatorByName(login);
  if (op == nullptr) return false;
  operatorId = op->GetId();
  return true;
}

}  // namespace

// ---- Operators ----

bool TTavrixCore::AddOperator(TOperator* op) {
  if (op == nullptr) return false;
  if (FindOperatorByName(op->GetUserName()) != nullptr) return false;
  op->SetId(GetIdCounter().NextId());
  m_operators.Add(TRefPtr<TOperator>(op));
  return true;
}

void TTavrixCore::AddLoadedOperator(TOperator* op) {
  if (op != nullptr) m_operators.Add(TRefPtr<TOperator>(op));
}

TOperator* TTavrixCore::FindOperator(uint32_t id) const { return FindById(m_operators, id); }

TOperator* TTavrixCore::FindOperatorByName(const char* login) const {
  return FindByName(m_operators, login, [](const TOperator& op) { return op.GetUserName(); });
}

TOperator* TTavrixCore::FindOperatorByLogin(const char* login, const char* password) const {
  if (password == nullptr) return nullptr;
  for (const TRefPtr<TOperator>& op : m_operators) {
    if (SameText(op->GetUserName(), login) && op->CheckPassword(password)) return op.Get();
  }
  return nullptr;
}

void TTavrixCore::GetOperatorIds(TPtrArray<uint32_t>& ids) const { AppendIds(m_operators, ids); }

int TTavrixCore::CountOperatorsWithRights(uint32_t mask) const {
  int count = 0;
  for (const TRefPtr<TOperator>& op : m_operators) {
    if ((op->GetRights() & mask) != 0) ++count;
  }
  return count;
}

void TTavrixCore::DeleteOperator(uint32_t id) {
  const int index = IndexOfId(m_operators, id);
  if (index < 0) return;
  LogSystemMessage(TString::Formatted("Operator %s deleted", m_operators[index]->GetUserName().CStr()),
                   0);
  m_operators.RemoveAt(index);

  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    group->RemoveOperatorId(id);
    if (group->GetLeaderId() == id) group->SetLeaderId(0);
  }

  if (m_scheduler) {
    TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (scheduler.Lock(kLockTimeoutMs)) {
      TPtrArray<uint32_t> remaining;
      GetOperatorIds(remaining);
      m_scheduler->RemoveDeletedOperators(remaining);
      m_scheduler->RemoveOperatorFromEvents(id);
    }
  }

  ValidateGroupAfterDelete(true);
}

bool TTavrixCore::MakeOperatorQuickLoginKey(uint32_t operatorId, TString& key) {
  key = TString();
  {
    TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite}});
    if (!operators.Lock(kLockTimeoutMs)) return false;
    TOperator* op = FindOperator(operatorId);
    if (op == nullptr) return false;
    key = op->MakeQuickLoginKey();
  }
  SaveSettings(false);
  return true;
}

void TTavrixCore::UpgradeOperatorRights(const TString& settingsVersion) {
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

bool TTavrixCore::AddOperatorGroup(TOperatorGroup* group) {
  if (group == nullptr) return false;
  group->SetId(GetIdCounter().NextId());
  m_operatorGroups.Add(TRefPtr<TOperatorGroup>(group));
  return true;
}

void TTavrixCore::AddLoadedOperatorGroup(TOperatorGroup* group) {
  if (group != nullptr) m_operatorGroups.Add(TRefPtr<TOperatorGroup>(group));
}

TOperatorGroup* TTavrixCore::FindOperatorGroup(uint32_t id) const {
  return FindById(m_operatorGroups, id);
}

TOperatorGroup* TTavrixCore::FindOperatorGroupByName(const char* name) const {
  return FindByName(m_operatorGroups, name,
                    [](const TOperatorGroup& group) { return group.GetName(); });
}

void TTavrixCore::GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const {
  AppendIds(m_operatorGroups, ids);
}

void TTavrixCore::GetOperatorGroupIdsOfOperator(TPtrArray<uint32_t>& ids,
                                                uint32_t operatorId) const {
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->ContainsOperator(operatorId)) ids.Add(group->GetId());
  }
}

TOperatorGroup* TTavrixCore::GetOperatorGroupOfOperator(uint32_t operatorId, int n) const {
  if (n < 0) return nullptr;
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->ContainsOperator(operatorId) && n-- == 0) return group.Get();
  }
  return nullptr;
}

void TTavrixCore::DeleteOperatorGroup(uint32_t id) {
  const int index = IndexOfId(m_operatorGroups, id);
  if (index < 0) return;
  LogSystemMessage(
      TString::Formatted("Operator group %s deleted", m_operatorGroups[index]->GetName().CStr()),
      0);
  m_operatorGroups.RemoveAt(index);

  if (m_scheduler) {
    TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (scheduler.Lock(kLockTimeoutMs)) m_scheduler->RemoveGroupFromEvents(id);
  }

  ValidateGroupAfterDelete(false);
}

void TTavrixCore::CreateDefaultAdministrator() { CreateDefaultAdministratorWith(false); }

void TTavrixCore::CreateDefaultAdministratorWith(bool operatorsLockHeld) {
  TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite}});
  if (!operatorsLockHeld && !operators.Lock(kLockTimeoutMs)) return;

  TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
  group->SetName("Admin");
  group->SetDescription("OVT default admin group");
  AddOperatorGroup(group.Get());

  TString password = m_initSettings.GetAdminPassword();
  TString login("Admin");
  TKeyValueFile firstAdmin;
  if (firstAdmin.Load(MakeRootPath(kFirstAdminFile))) {
    login = FirstAdminValue(firstAdmin, "user", login);
    password = FirstAdminValue(firstAdmin, "pass", password);
  }

  TRefPtr<TOperator> admin = MakeRef<TOperator>();
  admin->SetUserName(login);
  admin->SetPassword(password);
  TPasswordHash::Wipe(password);
  admin->SetRights(TOperator::kRightActionLists | TOperator::kRightSettings |
                   TOperator::kRightSchedules | TOperator::kRightObjectsWrite |
                   TOperator::kRightNetworksWrite | TOperator::kRightAgentsWrite |
                   TOperator::kRightGroupsWrite | TOperator::kRightDependency |
                   TOperator::kRightReportsWrite | TOperator::kRightSysadmin);
  admin->SetDescription("OVT default admin account");
  admin->SetShowWizard(true);
  admin->SetSimpleInterface(true);
  // An operator with the login may already exist (its group was deleted): the new group then
  // gets no member rather than a member id that names nobody.
  if (AddOperator(admin.Get())) {
    group->AddOperatorId(admin->GetId());
    group->SetLeaderId(admin->GetId());
  }

  operators.Unlock();
  SetDefaultOperatorGroupId(group->GetId());
}

void TTavrixCore::ValidateGroup() {
  EnsureDefaultOperatorGroup(false);
  RepairObjectGroups();
}

void TTavrixCore::ValidateGroupAfterDelete(bool operatorsLockHeld) {
  EnsureDefaultOperatorGroup(operatorsLockHeld);
  // The object walk needs the locks its start-up caller holds; the page that deletes holds
  // only the operator locks, which come before these in the lock order.
  TListLocks locks(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kRead},
                                 {TListLocks::kObjects, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) return;
  RepairObjectGroups();
}

void TTavrixCore::EnsureDefaultOperatorGroup(bool operatorsLockHeld) {
  if (FindOperatorGroup(GetDefaultOperatorGroupId()) == nullptr) {
    CreateDefaultAdministratorWith(operatorsLockHeld);
  }
}

void TTavrixCore::RepairObjectGroups() {
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    if (FindOperatorGroup(object->GetOperatorGroupId()) == nullptr) {
      object->SetOperatorGroupId(GetDefaultOperatorGroupId());
    }
    TWriteGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    // An agent marked as tested by a tree that no longer holds it would never be tested.
    for (int i = 0; i < object->GetAgentCount(); ++i) {
      TTavrixPlugin* agent = object->GetAgent(i);
      if (!FindDependencyTreeOfAgent(agent->GetId())) agent->SetInDependencyTreeLocked(false);
    }
  }
}

// ---- Access questions ----

bool TTavrixCore::UserMayAccessAgent(uint32_t agentId, const char* login) {
  uint32_t objectGroupId = 0;
  {
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (!objects.Lock(kLockTimeoutMs)) return false;
    const TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(agentId);
    if (!agent) return false;
    const TRefPtr<TTavrixObject> object = OwningObject(*agent);
    if (!object) return false;
    objectGroupId = object->GetOperatorGroupId();
  }
  uint32_t operatorId = 0;
  if (!OperatorIdOfLogin(*this, login, operatorId)) return false;
  TListLocks groups(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->GetId() == objectGroupId && group->ContainsOperator(operatorId)) return true;
  }
  return false;
}

bool TTavrixCore::OperatorsShareGroup(const char* login, uint32_t operatorId) {
  uint32_t loginId = 0;
  {
    TListLocks operators(m_listLocks, {{TListLocks::kOperators, TListLocks::kRead}});
    if (!operators.Lock(kLockTimeoutMs)) return false;
    const TOperator* op = FindOperatorByName(login);
    if (op == nullptr || FindOperator(operatorId) == nullptr) return false;
    loginId = op->GetId();
  }
  TListLocks groups(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (group->ContainsOperator(loginId) && group->ContainsOperator(operatorId)) return true;
  }
  return false;
}

bool TTavrixCore::GetAgentsOfOperator(const char* login,
                                      TPtrArray<TRefPtr<TTavrixPlugin>>& agents) {
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return false;
  uint32_t operatorId = 0;
  if (!OperatorIdOfLogin(*this, login, operatorId)) return false;
  TPtrArray<uint32_t> groupIds;
  {
    TListLocks groups(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
    if (!groups.Lock(kLockTimeoutMs)) return false;
    GetOperatorGroupIdsOfOperator(groupIds, operatorId);
  }
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    const uint32_t groupId = object->GetOperatorGroupId();
    bool member = false;
    for (const uint32_t id : groupIds) member = member || id == groupId;
    if (!member) continue;
    TReadGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    for (int i = 0; i < object->GetAgentCount(); ++i) {
      agents.Add(TRefPtr<TTavrixPlugin>(object->GetAgent(i)));
    }
  }
  return true;
}

bool TTavrixCore::GetOperatorsSharingGroups(const char* login,
                                            TPtrArray<TRefPtr<TOperator>>& operators) {
  TListLocks operatorsLock(m_listLocks, {{TListLocks::kOperators, TListLocks::kRead}});
  if (!operatorsLock.Lock(kLockTimeoutMs)) return false;
  TOperator* self = FindOperatorByName(login);
  if (self == nullptr) return false;
  const uint32_t selfId = self->GetId();
  TListLocks groups(m_listLocks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  operators.Add(TRefPtr<TOperator>(self));
  for (const TRefPtr<TOperatorGroup>& group : m_operatorGroups) {
    if (!group->ContainsOperator(selfId)) continue;
    for (const uint32_t memberId : group->GetOperatorIds()) {
      if (memberId == selfId) continue;
      TOperator* member = FindOperator(memberId);
      if (member != nullptr) operators.Add(TRefPtr<TOperator>(member));
    }
  }
  return true;
}

void TTavrixCore::ClearOperatorLists() {
  TListLocks lists(m_listLocks, {{TListLocks::kOperators, TListLocks::kWrite},
                                 {TListLocks::kOperatorGroups, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);
  m_operators = TPtrArray<TRefPtr<TOperator>>();
  m_operatorGroups = TPtrArray<TRefPtr<TOperatorGroup>>();
}

}  // namespace ov
