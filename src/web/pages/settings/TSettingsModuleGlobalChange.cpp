// The global change's data operation: one set of new values for many objects and many
// agents. The object part and the agent part each take their list locks through one guard in
// the one order, every wait within the module's time-out; each agent changes under its own
// write lock inside its object's, so the due entry the test pass reads follows the change.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/TAlarmState.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TWriteGuard.h"
#include "web/ModuleLocks.h"
#include "web/pages/settings/TGlobalChangeForm.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

constexpr const char* kNoUserInformation = "Failed to find user information";

bool IsOwnGroup(const std::vector<uint32_t>& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The id when it names a record (`exists`), else 0: a record deleted since the form was
// shown is skipped for its field rather than written into the objects or agents.
template <typename Exists>
uint32_t ExistingIdOrZero(int id, Exists&& exists) {
  return id > 0 && exists(static_cast<uint32_t>(id)) ? static_cast<uint32_t>(id) : 0;
}

// The chosen agents grouped by object, objects in the order of their first choice.
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> GroupChoicesByObject(
    const std::vector<TGlobalChangeForm::TAgentChoice>& choices) {
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> groups;
  for (const TGlobalChangeForm::TAgentChoice& choice : choices) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& group) { return group.first == choice.objectId; });
    if (it == groups.end()) {
      groups.emplace_back(choice.objectId, std::vector<uint32_t>());
      it = groups.end() - 1;
    }
    it->second.push_back(choice.agentId);
  }
  return groups;
}

}  // namespace

bool TSettingsModule::CollectOwnGroupIds(const TString& operatorLogin,
                                         std::vector<uint32_t>& groupIds, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                              {TListLocks::kOperatorGroups, TListLocks::kRead}});
  const TOperatorStore& store = m_context.GetModel().GetOperatorStore();
  const TOperator* op =
      locks.Lock(m_lockTimeoutMs) ? store.FindOperatorByName(operatorLogin.CStr()) : nullptr;
  if (op == nullptr) {
    error = kNoUserInformation;
    return false;
  }
  TPtrArray<uint32_t> ids;
  store.GetOperatorGroupIdsOfOperator(ids, op->GetId());
  for (uint32_t id : ids) groupIds.push_back(id);
  return true;
}

bool TSettingsModule::ApplyGlobalChange(const TNameValueList& formPairs, bool objects, bool agents,
                                        const TString& operatorLogin, bool ownObjectsOnly,
                                        TString& error) {
  const TGlobalChangeForm form = TGlobalChangeForm::Read(formPairs);
  std::vector<uint32_t> ownGroups;
  if (ownObjectsOnly && !CollectOwnGroupIds(operatorLogin, ownGroups, error)) return false;
  const std::vector<uint32_t>* only = ownObjectsOnly ? &ownGroups : nullptr;

  bool changed = false;
  if (objects && form.HasObjectChange()) {
    if (!ApplyObjectChange(form, only, error)) return false;
    changed = true;
  }
  if (agents && form.HasAgentChange(false) && !ApplyAgentChange(form, only, error)) {
    // What the object part changed stays changed, and is kept at the next save.
    if (changed) m_context.SaveSettings(false);
    return false;
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::ApplyObjectChange(const TGlobalChangeForm& form,
                                        const std::vector<uint32_t>* ownGroups, TString& error) {
  // The order of the one guard: groups before the action lists, the trees and the objects,
  // as the settings save takes them, so neither waits for the other's later lock.
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperatorGroups, TListLocks::kWrite},
                                              {TListLocks::kActionLists, TListLocks::kRead},
                                              {TListLocks::kDependencyTrees, TListLocks::kWrite},
                                              {TListLocks::kObjects, TListLocks::kWrite}});
  if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
  TModel& model = m_context.GetModel();
  const auto listExists = [&](uint32_t id) {
    return model.GetActionListStore().FindActionList(id) != nullptr;
  };
  const uint32_t groupId = ExistingIdOrZero(form.operatorGroupId, [&](uint32_t id) {
    return model.GetOperatorStore().FindOperatorGroup(id) != nullptr;
  });
  const uint32_t alarmListId = ExistingIdOrZero(form.alarmListId, listExists);
  const uint32_t restartListId = ExistingIdOrZero(form.restartListId, listExists);
  const uint32_t networkId = ExistingIdOrZero(form.networkId, [&](uint32_t id) {
    return static_cast<bool>(model.GetObjectStore().FindNetwork(id));
  });
  for (uint32_t objectId : form.objectIds) {
    const TRefPtr<TTavrixObject> object(model.GetObjectStore().FindObject(objectId));
    if (!object) continue;
    if (ownGroups != nullptr && !IsOwnGroup(*ownGroups, object->GetOperatorGroupId())) continue;
    if (form.activateObject == TGlobalChangeForm::kActivate) object->SetActive(true);
    if (form.activateObject == TGlobalChangeForm::kDeactivate) object->SetActive(false);
    if (groupId != 0) object->SetOperatorGroupId(groupId);
    if (alarmListId != 0) object->SetActionListId(alarmListId);
    if (restartListId != 0) object->SetRestartListId(restartListId);
    if (networkId != 0) object->SetNetworkId(networkId);
  }
  model.ValidateGroup();
  return true;
}

bool TSettingsModule::ApplyAgentChange(const TGlobalChangeForm& form,
                                       const std::vector<uint32_t>* ownGroups, TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead},
                                              {TListLocks::kObjects, TListLocks::kWrite}});
  if (!LockOrFail(locks, m_lockTimeoutMs, error)) return false;
  TModel& model = m_context.GetModel();
  const auto listExists = [&](uint32_t id) {
    return model.GetActionListStore().FindActionList(id) != nullptr;
  };
  const uint32_t alarmListId = ExistingIdOrZero(form.agentAlarmListId, listExists);
  const uint32_t restartListId = ExistingIdOrZero(form.agentRestartListId, listExists);
  const int interval = form.interval.IsEmpty() ? 0 : TGlobalChangeForm::Value(form.interval);
  const int generation = form.generation.IsEmpty() ? 0 : TGlobalChangeForm::Value(form.generation);
  const int delay = form.delay.IsEmpty() ? 0 : TGlobalChangeForm::Value(form.delay);
  TTavrixPlugin::TStorageChange storage = TTavrixPlugin::TStorageChange::kKeep;
  if (form.statMode == TGlobalChangeForm::kStoreStatistics) {
    storage = TTavrixPlugin::TStorageChange::kStore;
  } else if (form.statMode == TGlobalChangeForm::kStopStatistics) {
    storage = TTavrixPlugin::TStorageChange::kStop;
  }

  for (const auto& [objectId, agentIds] : GroupChoicesByObject(form.agents)) {
    const TRefPtr<TTavrixObject> object(model.GetObjectStore().FindObject(objectId));
    if (!object) continue;
    if (ownGroups != nullptr && !IsOwnGroup(*ownGroups, object->GetOperatorGroupId())) continue;
    TWriteGuard objectLock(object->GetLock());
    if (!objectLock.Lock(m_lockTimeoutMs)) continue;
    for (uint32_t agentId : agentIds) {
      const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
      if (!agent) continue;
      // The release of the agent's write lock brings its due entry up to date, so the test
      // pass sees a new interval or activation at once.
      TWriteGuard agentLock(agent->GetLock());
      if (!agentLock.Lock(m_lockTimeoutMs)) continue;
      if (alarmListId != 0) agent->SetAlarmListId(alarmListId);
      if (restartListId != 0) agent->SetRestartListId(restartListId);
      if (interval >= TGlobalChangeForm::kMinInterval) {
        agent->SetTestInterval(static_cast<uint32_t>(interval));
      }
      if (form.activateAgent == TGlobalChangeForm::kActivate) agent->SetActive(true);
      if (form.activateAgent == TGlobalChangeForm::kDeactivate) agent->SetActive(false);
      if (generation >= TGlobalChangeForm::kMinGeneration) {
        agent->GetAlarmState().SetAlarmGeneration(static_cast<uint32_t>(generation));
      }
      if (delay >= TGlobalChangeForm::kMinDelay) {
        agent->GetAlarmState().SetAlarmDelay(static_cast<uint32_t>(delay));
      }
      if (!form.statisticsIds.empty()) {
        std::vector<TTavrixPlugin::TStorageChange> changes(
            static_cast<size_t>(agent->GetStatisticsParameterCount()),
            TTavrixPlugin::TStorageChange::kKeep);
        for (int i = 0; i < agent->GetStatisticsParameterCount(); ++i) {
          const int id = agent->GetStatisticsParameterAt(i)->GetId();
          if (std::find(form.statisticsIds.begin(), form.statisticsIds.end(), id) !=
              form.statisticsIds.end()) {
            changes[static_cast<size_t>(i)] = storage;
          }
        }
        agent->SwitchStatisticsStorage(changes);
      }
    }
  }
  return true;
}

}  // namespace ov
