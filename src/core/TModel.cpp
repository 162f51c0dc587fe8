// The model's construction and its operations on objects and agents and on action lists that
// change other lists too; the lists themselves are the stores'.
#include "core/TModel.h"

#include <chrono>

#include "core/IAgentContext.h"
#include "core/IScheduler.h"
#include "core/IStatisticsCollection.h"
#include "core/IStatisticsDatabase.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

TModel::TModel(TListLocks::TSet& locks, IAgentContext& context,
               TOperatorStore::TSettingsChanged settingsChanged)
    : m_locks(locks), m_context(context), m_operatorStore(m_locks, std::move(settingsChanged)) {}

TRefPtr<TTavrixObject> TModel::OwningObject(const TTavrixPlugin& agent) {
  // An agent knows its owner only as IAgentOwner; in the model every owner is an object, and
  // a probe's owner (auto-scan, tests) is none.
  return TRefPtr<TTavrixObject>(dynamic_cast<TTavrixObject*>(agent.GetOwner()));
}

int64_t TModel::NowSeconds() const { return m_context.GetClock().SystemSeconds(); }

// ---- Objects and agents ----

void TModel::RemoveObject(uint32_t id) {
  m_objectStore.ReleaseRemovedObjects(0);
  const TRefPtr<TTavrixObject> object(m_objectStore.FindObject(id));
  if (!object) return;
  m_context.LogSystemMessage(TString::Formatted("Object %s deleted", object->GetName().CStr()), 0);

  // Without the object's lock the agents stay on the object and in the report graphs; the
  // object still leaves the list.
  TWriteGuard own(object->GetLock());
  if (own.Lock(kLockTimeoutMs)) {
    {
      TListLocks reports(m_locks, {{TListLocks::kReports, TListLocks::kWrite}});
      if (reports.Lock(kLockTimeoutMs)) {
        for (int i = 0; i < object->GetAgentCount(); ++i) {
          m_reportStore.RemoveAgentFromReports(object->GetAgent(i)->GetId());
        }
      }
    }
    object->RemoveAllAgents();
    own.Unlock();
  } else {
    // Its agents hold it by reference: kept aside until they can be taken off.
    m_objectStore.KeepRemovedObject(object);
  }

  m_objectStore.RemoveObjectRecord(id);

  TListLocks trees(m_locks, {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
  if (trees.Lock(kLockTimeoutMs)) ValidateDependencyTrees();
  TListLocks scheduler(m_locks, {{TListLocks::kScheduler, TListLocks::kWrite}});
  if (scheduler.Lock(kLockTimeoutMs)) {
    if (m_scheduler) {
      TPtrArray<uint32_t> remaining;
      m_objectStore.GetObjectIds(remaining);
      m_scheduler->RemoveDeletedObjects(remaining);
    }
    scheduler.Unlock();
  }
  // The dependency-trees guard is released last, when it goes out of scope.
}

bool TModel::RemoveAgent(uint32_t objectId, uint32_t agentId) {
  // Every list the removal changes is had before anything goes, so a busy lock leaves the
  // agent, its trees and its reports as they were, instead of a tree naming a deleted agent.
  TListLocks locks(m_locks, {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                             {TListLocks::kObjects, TListLocks::kWrite},
                             {TListLocks::kReports, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) {
    m_context.LogSystemMessage(
        TString::Formatted("Agent %u not removed, the %s was not had in time", agentId,
                           TListLocks::GetName(*locks.GetFailedLock())),
        0);
    return false;
  }
  TTavrixObject* object = m_objectStore.FindObject(objectId);
  if (object == nullptr) return false;
  TWriteGuard own(object->GetLock());
  if (!own.Lock(kLockTimeoutMs)) {
    const TString name = object->GetName();
    // Logged once the list locks are given back: the log semaphore comes before the reports
    // lock in the order.
    own.Unlock();
    locks.Unlock();
    m_context.LogSystemMessage(
        TString::Formatted("Agent %u not removed, the lock of object %s was not "
                           "had in time",
                           agentId, name.CStr()),
        0);
    return false;
  }
  if (!object->RemoveAgent(agentId)) return false;
  own.Unlock();
  m_reportStore.RemoveAgentFromReports(agentId);
  // The validation logs, and the log semaphore comes before the reports lock.
  locks.Unlock(TListLocks::kReports);
  ValidateDependencyTrees();
  return true;
}

// ---- Start-up ----

void TModel::MarkStatisticsRestart() {
  const int64_t start = NowSeconds();
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return;
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    TReadGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    for (int a = 0; a < object->GetAgentCount(); ++a) {
      TTavrixPlugin* agent = object->GetAgent(a);
      for (int p = 0; p < agent->GetStatisticsParameterCount(); ++p) {
        const TStatisticsParameter* parameter = agent->GetStatisticsParameterAt(p);
        IStatisticsCollection* collection = parameter->GetCollection();
        if (!parameter->IsStored() || collection == nullptr) continue;
        const int64_t newest = collection->GetNewestTime();
        if (newest != 0) collection->StoreValue(newest + 1, TStatisticsParameter::kNoValue);
        if (parameter->GetId() == IStatisticsDatabase::kStatusType) {
          if (newest != 0) collection->StoreValue(newest + 1, TStatisticsParameter::kStopMark);
          collection->StoreValue(start, TStatisticsParameter::kStartMark);
          collection->StoreValue(NowSeconds(), 1.0f);
        }
      }
    }
  }
}

// ---- Action lists ----

void TModel::DeleteActionList(uint32_t id) {
  const TRefPtr<TAlarmActionList> list = m_actionListStore.RemoveActionList(id);
  if (!list) return;
  m_context.LogSystemMessage(TString::Formatted("Action list %s deleted", list->GetName().CStr()),
                             0);
  ValidateAlarmActions();
}

void TModel::ValidateAlarmActions() {
  if (m_actionListStore.GetActionListCount() == 0) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetName("Default list");
    list->SetDescription("The default actionlist");
    list->SetId(GetIdCounter().NextId());
    m_actionListStore.AddActionList(list);
  }
  // A missing default (deleted while other lists remain) would leave the objects repaired to a
  // list that does not exist; they get the list that stands in for it.
  const uint32_t defaultId = m_actionListStore.GetDefaultActionList()->GetId();
  const auto missing = [this](uint32_t id) {
    return id != 0 && m_actionListStore.FindActionList(id) == nullptr;
  };
  for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
    if (object->GetActionListId() == 0 || missing(object->GetActionListId())) {
      object->SetActionListId(defaultId);
    }
    if (missing(object->GetRestartListId())) object->SetRestartListId(0);
    TWriteGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    for (int i = 0; i < object->GetAgentCount(); ++i) {
      TTavrixPlugin* agent = object->GetAgent(i);
      if (missing(agent->GetAlarmListId())) agent->SetAlarmListId(0);
      if (missing(agent->GetRestartListId())) agent->SetRestartListId(0);
    }
  }
}

}  // namespace ov
