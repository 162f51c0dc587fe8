// The manager's operations on objects and agents that change other lists too; the lists
// themselves are the object store's.
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

// ---- Objects and agents ----

void TTavrixCore::RemoveObject(uint32_t id) {
  m_objectStore.ReleaseRemovedObjects(0);
  const TRefPtr<TTavrixObject> object(m_objectStore.FindObject(id));
  if (!object) return;
  LogSystemMessage(TString::Formatted("Object %s deleted", object->GetName().CStr()), 0);

  // Without the object's lock the agents stay on the object and in the report graphs; the
  // object still leaves the list.
  TWriteGuard own(object->GetLock());
  if (own.Lock(kLockTimeoutMs)) {
    {
      TListLocks reports(m_listLocks, {{TListLocks::kReports, TListLocks::kWrite}});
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

  TListLocks trees(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
  if (trees.Lock(kLockTimeoutMs)) ValidateDependencyTrees();
  TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite}});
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

bool TTavrixCore::RemoveAgent(uint32_t objectId, uint32_t agentId) {
  // Every list the removal changes is had before anything goes, so a busy lock leaves the
  // agent, its trees and its reports as they were, instead of a tree naming a deleted agent.
  TListLocks locks(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite},
                                 {TListLocks::kObjects, TListLocks::kWrite},
                                 {TListLocks::kReports, TListLocks::kWrite}});
  if (!locks.Lock(kLockTimeoutMs)) {
    LogSystemMessage(TString::Formatted("Agent %u not removed, the %s was not had in time", agentId,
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
    LogSystemMessage(TString::Formatted("Agent %u not removed, the lock of object %s was not "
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

void TTavrixCore::LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent,
                                  const TString& text) {
  if (object == nullptr) return;
  TLogFanOut::TAgentSource source;
  {
    // Looked up and released before the log semaphore: see the lock order.
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(kLockTimeoutMs)) {
      const TRefPtr<TNetwork> network = m_objectStore.FindNetwork(object->GetNetworkId());
      if (network) source.networkName = network->GetName();
    }
  }
  source.objectName = object->GetName();
  source.objectAddress = object->GetDestination();
  source.objectId = static_cast<int32_t>(object->GetId());
  source.operatorGroupId = static_cast<int32_t>(object->GetOperatorGroupId());
  if (agent != nullptr) {
    source.agentName = agent->GetName();
    source.agentId = static_cast<int32_t>(agent->GetId());
  }
  LogAgentMessage(source, text);
}

// ---- Start-up ----

void TTavrixCore::MarkStatisticsRestart() {
  const int64_t start = NowSeconds();
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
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

}  // namespace ov
