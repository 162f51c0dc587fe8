// The model's operations on operators and operator groups that reach beyond the two lists
// (TOperatorStore holds those): the deletes with their cascades, the default administrator,
// the group validation and the access questions of the web server.
#include "core/IAgentContext.h"
#include "core/IScheduler.h"
#include "core/TInitSettings.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TPasswordHash.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TKeyValueFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {

// A value of jelm.dat, or the fallback when the key is missing or blank (the file reader
// trims values and drops empty ones, so no account gets an empty login or password).
TString FirstAdminValue(const TKeyValueFile& file, const char* key, const TString& fallback) {
  TString value = file.GetValue(key);
  value.Trim();
  return value.IsEmpty() ? fallback : value;
}

}  // namespace

bool TModel::OperatorIdOfLogin(const char* login, uint32_t& operatorId) {
  TListLocks operators(m_locks, {{TListLocks::kOperators, TListLocks::kRead}});
  if (!operators.Lock(kLockTimeoutMs)) return false;
  const TOperator* op = m_operatorStore.FindOperatorByName(login);
  if (op == nullptr) return false;
  operatorId = op->GetId();
  return true;
}

bool TModel::GroupIdsOfLogin(const char* login, TPtrArray<uint32_t>& groupIds) {
  uint32_t operatorId = 0;
  if (!OperatorIdOfLogin(login, operatorId)) return false;
  TListLocks groups(m_locks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  m_operatorStore.GetOperatorGroupIdsOfOperator(groupIds, operatorId);
  return true;
}

// ---- Operators ----

void TModel::DeleteOperator(uint32_t id) {
  const TOperator* op = m_operatorStore.FindOperator(id);
  if (op == nullptr) return;
  m_context.LogSystemMessage(TString::Formatted("Operator %s deleted", op->GetUserName().CStr()),
                             0);
  m_operatorStore.RemoveOperator(id);

  if (m_scheduler) {
    TListLocks scheduler(m_locks, {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (scheduler.Lock(kLockTimeoutMs)) {
      TPtrArray<uint32_t> remaining;
      m_operatorStore.GetOperatorIds(remaining);
      m_scheduler->RemoveDeletedOperators(remaining);
      m_scheduler->RemoveOperatorFromEvents(id);
    }
  }

  ValidateGroupAfterDelete(true);
}

// ---- Operator groups ----

void TModel::DeleteOperatorGroup(uint32_t id) {
  const TOperatorGroup* group = m_operatorStore.FindOperatorGroup(id);
  if (group == nullptr) return;
  m_context.LogSystemMessage(
      TString::Formatted("Operator group %s deleted", group->GetName().CStr()), 0);
  m_operatorStore.RemoveOperatorGroup(id);

  if (m_scheduler) {
    TListLocks scheduler(m_locks, {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (scheduler.Lock(kLockTimeoutMs)) m_scheduler->RemoveGroupFromEvents(id);
  }

  ValidateGroupAfterDelete(false);
}

void TModel::CreateDefaultAdministrator() { CreateDefaultAdministratorWith(false); }

void TModel::CreateDefaultAdministratorWith(bool operatorsLockHeld) {
  TListLocks operators(m_locks, {{TListLocks::kOperators, TListLocks::kWrite}});
  if (!operatorsLockHeld && !operators.Lock(kLockTimeoutMs)) return;

  TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
  group->SetName("Admin");
  group->SetDescription("OVT default admin group");
  m_operatorStore.AddOperatorGroup(group.Get());

  TString password = m_context.GetInitSettings().GetAdminPassword();
  TString login("Admin");
  TKeyValueFile firstAdmin;
  if (firstAdmin.Load(m_context.MakeRootPath(kFirstAdminFile))) {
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
  if (m_operatorStore.AddOperator(admin.Get())) {
    group->AddOperatorId(admin->GetId());
    group->SetLeaderId(admin->GetId());
  }

  operators.Unlock();
  m_operatorStore.SetDefaultOperatorGroupId(group->GetId());
}

void TModel::ValidateGroup() {
  EnsureDefaultOperatorGroup(false);
  RepairObjectGroups();
}

void TModel::ValidateGroupAfterDelete(bool operatorsLockHeld) {
  EnsureDefaultOperatorGroup(operatorsLockHeld);
  // The object walk needs the locks its start-up caller holds; the page that deletes holds
  // only the operator locks, which come before these in the lock order.
  TListLocks locks(m_locks, {{TListLocks::kDependencyTrees, TListLocks::kRead},
                             {TListLocks::kObjects, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) return;
  RepairObjectGroups();
}

void TModel::EnsureDefaultOperatorGroup(bool operatorsLockHeld) {
  if (m_operatorStore.FindOperatorGroup(m_operatorStore.GetDefaultOperatorGroupId()) == nullptr) {
    CreateDefaultAdministratorWith(operatorsLockHeld);
  }
}

void TModel::RepairObjectGroups() {
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    if (m_operatorStore.FindOperatorGroup(object->GetOperatorGroupId()) == nullptr) {
      object->SetOperatorGroupId(m_operatorStore.GetDefaultOperatorGroupId());
    }
    TWriteGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    // An agent marked as tested by a tree that no longer holds it would never be tested.
    for (int i = 0; i < object->GetAgentCount(); ++i) {
      TTavrixPlugin* agent = object->GetAgent(i);
      if (!m_dependencyTreeStore.FindDependencyTreeOfAgent(agent->GetId())) {
        agent->SetInDependencyTreeLocked(false);
      }
    }
  }
}

// ---- Access questions ----

bool TModel::UserMayAccessAgent(uint32_t agentId, const char* login) {
  uint32_t objectGroupId = 0;
  {
    TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (!objects.Lock(kLockTimeoutMs)) return false;
    const TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(agentId);
    if (!agent) return false;
    const TRefPtr<TTavrixObject> object = OwningObject(*agent);
    if (!object) return false;
    objectGroupId = object->GetOperatorGroupId();
  }
  uint32_t operatorId = 0;
  if (!OperatorIdOfLogin(login, operatorId)) return false;
  TListLocks groups(m_locks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  for (int i = 0; i < m_operatorStore.GetOperatorGroupCount(); ++i) {
    const TOperatorGroup* group = m_operatorStore.GetOperatorGroup(i);
    if (group->GetId() == objectGroupId && group->ContainsOperator(operatorId)) return true;
  }
  return false;
}

bool TModel::OperatorsShareGroup(const char* login, uint32_t operatorId) {
  uint32_t loginId = 0;
  {
    TListLocks operators(m_locks, {{TListLocks::kOperators, TListLocks::kRead}});
    if (!operators.Lock(kLockTimeoutMs)) return false;
    const TOperator* op = m_operatorStore.FindOperatorByName(login);
    if (op == nullptr || m_operatorStore.FindOperator(operatorId) == nullptr) return false;
    loginId = op->GetId();
  }
  TListLocks groups(m_locks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  for (int i = 0; i < m_operatorStore.GetOperatorGroupCount(); ++i) {
    const TOperatorGroup* group = m_operatorStore.GetOperatorGroup(i);
    if (group->ContainsOperator(loginId) && group->ContainsOperator(operatorId)) return true;
  }
  return false;
}

bool TModel::VisitObjectsOfOperator(const char* login,
                                    const std::function<void(TTavrixObject&)>& visit) {
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return false;
  TPtrArray<uint32_t> groupIds;
  if (!GroupIdsOfLogin(login, groupIds)) return false;
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    const uint32_t groupId = object->GetOperatorGroupId();
    bool member = false;
    for (const uint32_t id : groupIds) member = member || id == groupId;
    if (member) visit(*object);
  }
  return true;
}

bool TModel::GetAgentsOfOperator(const char* login, TPtrArray<TRefPtr<TTavrixPlugin>>& agents) {
  return VisitObjectsOfOperator(login, [&](TTavrixObject& object) {
    TReadGuard own(object.GetLock());
    if (!own.Lock(kLockTimeoutMs)) return;
    for (int i = 0; i < object.GetAgentCount(); ++i) {
      agents.Add(TRefPtr<TTavrixPlugin>(object.GetAgent(i)));
    }
  });
}

bool TModel::GetObjectIdsOfOperator(const char* login, std::set<int32_t>& objectIds) {
  return VisitObjectsOfOperator(login, [&](TTavrixObject& object) {
    objectIds.insert(static_cast<int32_t>(object.GetId()));
  });
}

bool TModel::GetOperatorsSharingGroups(const char* login,
                                       TPtrArray<TRefPtr<TOperator>>& operators) {
  TListLocks operatorsLock(m_locks, {{TListLocks::kOperators, TListLocks::kRead}});
  if (!operatorsLock.Lock(kLockTimeoutMs)) return false;
  TOperator* self = m_operatorStore.FindOperatorByName(login);
  if (self == nullptr) return false;
  const uint32_t selfId = self->GetId();
  TListLocks groups(m_locks, {{TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!groups.Lock(kLockTimeoutMs)) return false;
  operators.Add(TRefPtr<TOperator>(self));
  for (int i = 0; i < m_operatorStore.GetOperatorGroupCount(); ++i) {
    const TOperatorGroup* group = m_operatorStore.GetOperatorGroup(i);
    if (!group->ContainsOperator(selfId)) continue;
    for (const uint32_t memberId : group->GetOperatorIds()) {
      if (memberId == selfId) continue;
      TOperator* member = m_operatorStore.FindOperator(memberId);
      if (member != nullptr) operators.Add(TRefPtr<TOperator>(member));
    }
  }
  return true;
}

}  // namespace ov
