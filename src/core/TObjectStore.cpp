// The object store's operations on networks, objects and agents.
#include "core/TObjectStore.h"

#include <algorithm>
#include <utility>

#include "core/TTavrixPlugin.h"
#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"

namespace ov {

// ---- Networks ----

bool TObjectStore::AddNetwork(TNetwork* network) {
  if (network == nullptr) return false;
  network->SetId(GetIdCounter().NextId());
  if (m_networks.GetCount() == 0) SetDefaultNetworkId(network->GetId());
  m_networks.Add(TRefPtr<TNetwork>(network));
  return true;
}

bool TObjectStore::AddLoadedNetwork(TNetwork* network) {
  if (network == nullptr) return false;
  m_networks.Add(TRefPtr<TNetwork>(network));
  return true;
}

TRefPtr<TNetwork> TObjectStore::FindNetwork(uint32_t id) const { return FindById(m_networks, id); }

TRefPtr<TNetwork> TObjectStore::GetNetwork(int index) const { return m_networks.GetAt(index); }

bool TObjectStore::DeleteNetwork(uint32_t id) {
  const int index = IndexOfId(m_networks, id);
  if (index < 0) return false;
  m_networks.RemoveAt(index);
  return true;
}

// ---- Objects ----

bool TObjectStore::AddNewObject(TTavrixObject* object) {
  if (object == nullptr) return false;
  object->SetId(GetIdCounter().NextId());
  object->AdoptContext(&m_defaultContext);
  m_objects.Add(TRefPtr<TTavrixObject>(object));
  return true;
}

bool TObjectStore::AddLoadedObject(TTavrixObject* object) {
  if (object == nullptr) return false;
  object->AdoptContext(&m_defaultContext);
  m_objects.Add(TRefPtr<TTavrixObject>(object));
  return true;
}

TTavrixObject* TObjectStore::FindObject(uint32_t id) const { return FindById(m_objects, id); }

TRefPtr<TTavrixObject> TObjectStore::FindObjectByName(const TString& name) {
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return nullptr;
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    // The reference goes with the record: the caller uses it after the lock is released.
    if (object->GetName() == name) return object;
  }
  return nullptr;
}

void TObjectStore::GetObjectIds(TPtrArray<uint32_t>& ids) const { AppendIds(m_objects, ids); }

void TObjectStore::GetObjectViews(std::vector<TObjectView>& views,
                                  const std::vector<uint32_t>* groupIds) const {
  views.reserve(views.size() + static_cast<size_t>(m_objects.GetCount()));
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    const uint32_t groupId = object->GetOperatorGroupId();
    if (groupIds != nullptr &&
        std::find(groupIds->begin(), groupIds->end(), groupId) == groupIds->end()) {
      continue;
    }
    TObjectView view;
    view.object = object;
    view.id = object->GetId();
    view.operatorGroupId = groupId;
    view.name = object->GetName();
    view.description = object->GetDescription();
    view.active = object->IsActive();
    view.maintenance = object->IsInMaintenance();
    view.network = FindNetwork(object->GetNetworkId());
    views.push_back(std::move(view));
  }
}

void TObjectStore::GetObjectAddresses(TPtrArray<TString>& addresses) {
  TPtrArray<TRefPtr<TTavrixObject>> held;
  {
    TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kWrite}});
    if (!objects.Lock(kLockTimeoutMs)) return;
    held = m_objects;
  }
  for (const TRefPtr<TTavrixObject>& object : held) addresses.Add(object->GetDestination());
}

bool TObjectStore::RemoveObjectRecord(uint32_t id) {
  const int index = IndexOfId(m_objects, id);
  if (index < 0) return false;
  m_objects.RemoveAt(index);
  return true;
}

void TObjectStore::KeepRemovedObject(const TRefPtr<TTavrixObject>& object) {
  m_removedObjects.Add(object);
}

bool TObjectStore::TestObject(TTavrixObject* object, TTavrixPlugin* agent) {
  if (object == nullptr || agent == nullptr) return false;
  TWriteGuard own(object->GetLock());
  if (!own.Lock(kLockTimeoutMs)) return false;
  agent->SetId(GetIdCounter().NextId());
  agent->SetOwner(object);
  // AddAgent attaches the statistics under the new id and staggers the first test.
  object->AddAgent(agent);
  return true;
}

TRefPtr<TTavrixPlugin> TObjectStore::FindPlugin(uint32_t agentId) {
  for (const TRefPtr<TTavrixObject>& object : m_objects) {
    TReadGuard own(object->GetLock());
    if (!own.Lock(kLockTimeoutMs)) continue;
    TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
    if (agent) return agent;
  }
  return nullptr;
}

// ---- Validation at start-up ----

void TObjectStore::ValidateNetworks() {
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

// ---- Releasing objects ----

void TObjectStore::ReleaseRemovedObjects(uint32_t timeoutMs) {
  for (int i = m_removedObjects.GetCount() - 1; i >= 0; --i) {
    const TRefPtr<TTavrixObject> object(m_removedObjects[i]);
    TWriteGuard own(object->GetLock());
    if (!own.Lock(timeoutMs)) continue;
    object->RemoveAllAgents();
    m_removedObjects.RemoveAt(i);
  }
}

void TObjectStore::ReleaseObjects() {
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kWrite}});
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
