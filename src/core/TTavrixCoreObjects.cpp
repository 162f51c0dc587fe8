// The manager's operations on networks, objects and agents.
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

// ---- Networks ----

bool TTavrixCore::AddNetwork(TNetwork* network) {
  if (network == nullptr) return false;
  network->SetId(GetIdCounter().NextId());
  if (m_networks.GetCount() == 0) SetDefaultNetworkId(network->GetId());
  m_networks.Add(TRefPtr<TNetwork>(network));
  return true;
}

bool TTavrixCore::AddLoadedNetwork(TNetwork* network) {
  if (network == nullptr) return false;
  m_networks.Add(TRefPtr<TNetwork>(network));
  return true;
}

TRefPtr<TNetwork> TTavrixCore::FindNetwork(uint32_t id) const { return FindById(m_networks, id); }

TRefPtr<TNetwork> TTavrixCore::GetNetwork(int index) const { return m_networks.GetAt(index); }

bool TTavrixCore::DeleteNetwork(uint32_t id) {
  const int index = IndexOfId(m_networks, id);
  if (index < 0) return false;
  m_networks.RemoveAt(index);
  return true;
}

// ---- Objects ----

bool TTavrixCore::AddNewObject(TTavrixObject* object) {
  if (object == nullptr) return false;
  object->SetId(GetIdCounter().NextId());
  object->AdoptContext(this);
  m_objects.Add(TRefPtr<TTavrixObject>(object));
  return true;
}

bool TTavrixCore::AddLoadedObject(TTavrixObject* object) {
  if (object == nullptr) return false;
  object->AdoptContext(this);
  m_objects.Add(TRefPtr<TTavrixObject>(object));
  return true;
}

TTavrixObject* TTavrixCore::FindObject(uint32_t id) const { return FindById(m_objects, id); }

TRefPtr<TTavrixObject> TTavrixCore::FindObjectByName(const TString& name) {
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return nullptr;
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    // The reference goes with the record: the caller uses it after the lock is released.
    if (object->GetName() == name) return object;
  }
  return nullptr;
}

void TTavrixCore::GetObjectIds(TPtrArray<uint32_t>& ids) const { AppendIds(m_objects, ids); }

void TTavrixCore::GetObjectAddresses(TPtrArray<TString>& addresses) {
  TPtrArray<TRefPtr<TTavrixObject>> held;
  {
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!objects.Lock(kLockTimeoutMs)) return;
    held = m_objects;
  }
  for (const TRefPtr<TTavrixObject>& object : held) addresses.Add(object->GetDestination());
}

void TTavrixCore::RemoveObject(uint32_t id) {
  ReleaseRemovedObjects(0);
  const int index = IndexOfId(m_objects, id);
  if (index < 0) return;
  const TRefPtr<TTavrixObject> object(m_objects[index]);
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
    m_removedObjects.Add(object);
  }

  m_objects.RemoveAt(index);

  TListLocks trees(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kWrite}});
  if (trees.Lock(kLockTimeoutMs)) ValidateDependencyTrees();
  TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kWrite}});
  if (scheduler.Lock(kLockTimeoutMs)) {
    if (m_scheduler) {
      TPtrArray<uint32_t> remaining;
      GetObjectIds(remaining);
      m_scheduler->RemoveDeletedObjects(remaining);
    }
    scheduler.Unlock();
  }
  // The dependency-trees guard is released last, when it goes out of scope.
}

bool TTavrixCore::TestObject(TTavrixObject* object, TTavrixPlugin* agent) {
  if (object == nullptr || agent == nullptr) return false;
  TWriteGuard own(object->GetLock());
  if (!own.Lock(kLockTimeoutMs)) return false;
  agent->SetId(GetIdCounter().NextId());
  agent->SetOwner(object);
  // AddAgent attaches the statistics under the new id and staggers the first test.
  object->AddAgent(agent);
  return true;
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
  TTavrixObject* object = FindObject(objectId);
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

TRefPtr<TTavrixPlugin> TTavrixCore::FindPlugin(uint32_t agentId) {
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    TReadGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
    if (agent) return agent;
  }
  return nullptr;
}

void TTavrixCore::LogAgentMessage(TTavrixObject* object, TTavrixPlugin* agent,
                                  const TString& text) {
  if (object == nullptr) return;
  TLogFanOut::TAgentSource source;
  {
    // Looked up and released before the log semaphore: see the lock order.
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(kLockTimeoutMs)) {
      const TRefPtr<TNetwork> network = FindNetwork(object->GetNetworkId());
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

// ---- Validation at start-up ----

void TTavrixCore::ValidateNetworks() {
  if (m_networks.GetCount() == 0) {
    const TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    network->SetName("Default network");
    network->SetDescription("The default network");
    network->SetActive(true);
    AddNetwork(network.Get());
  }
  // An object whose network was deleted keeps its id; only objects without one are given the
  // default.
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    if (object->GetNetworkId() == 0) object->SetNetworkId(GetDefaultNetworkId());
  }
}

void TTavrixCore::MarkStatisticsRestart() {
  const int64_t start = NowSeconds();
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return;
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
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

// ---- Releasing objects ----

void TTavrixCore::ReleaseRemovedObjects(uint32_t timeoutMs) {
  for (int i = m_removedObjects.GetCount() - 1; i >= 0; --i) {
    const TRefPtr<TTavrixObject> object(m_removedObjects[i]);
    TWriteGuard own(object->GetLock());
    if (!own.Lock(timeoutMs)) continue;
    object->RemoveAllAgents();
    m_removedObjects.RemoveAt(i);
  }
}

void TTavrixCore::ReleaseObjects() {
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kWrite}});
  objects.Lock(TReadWriteLock::kInfinite);
  while (m_objects.GetCount() > 0) {
    const TRefPtr<TTavrixObject> object = m_objects.RemoveHead();
    // An agent whose test still runs lives on through its test's reference and ends with it.
    TWriteGuard own(object->GetLock());
    if (own.Lock(TReadWriteLock::kInfinite)) object->RemoveAllAgents();
  }
  ReleaseRemovedObjects(TReadWriteLock::kInfinite);
  m_networks.DeleteData();
}

}  // namespace ov
