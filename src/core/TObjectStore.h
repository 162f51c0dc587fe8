// TObjectStore: the networks, the objects, the deleted objects that still hold their agents and
// the default network id (NW_DEF_ID). Owned by the model and guarded by the objects lock of
// its list-lock set: unless an operation says it takes a lock itself, the caller holds that
// lock, as a reader to find and as a writer to add or delete.
#pragma once

#include <cstdint>
#include <vector>

#include "core/TListLocks.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IAgentContext;
class TTavrixPlugin;

class TObjectStore {
 public:
  // The time-out of the locks the store takes itself.
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // `defaultContext` is what an object added without a context gets (the manager); it
  // outlives the store.
  TObjectStore(TListLocks::TSet& locks, IAgentContext& defaultContext)
      : m_locks(locks), m_defaultContext(defaultContext) {}
  TObjectStore(const TObjectStore&) = delete;
  TObjectStore& operator=(const TObjectStore&) = delete;

  // The objects lock, for tests that hold it from another thread; the core takes it through
  // TListLocks.
  TReadWriteLock& GetLock() { return m_locks.Get(TListLocks::kObjects); }

  // ---- Networks ----
  // Names compare exactly; finds return the first match in list order. A record handed out by
  // TRefPtr carries a reference for the caller; a bare pointer is borrowed and valid only while
  // the caller holds the lock.
  // Gives the network a new id and appends it; the first network added becomes the default.
  bool AddNetwork(TNetwork* network);
  // Appends a network read from the settings, keeping its id.
  bool AddLoadedNetwork(TNetwork* network);
  TRefPtr<TNetwork> FindNetwork(uint32_t id) const;
  // REQUIRES: 0 <= index < GetNetworkCount().
  TRefPtr<TNetwork> GetNetwork(int index) const;
  int GetNetworkCount() const { return m_networks.GetCount(); }
  const TPtrArray<TRefPtr<TNetwork>>& GetNetworks() const { return m_networks; }
  // Removes the network record only; false when no network has the id.
  bool DeleteNetwork(uint32_t id);
  // NW_DEF_ID.
  uint32_t GetDefaultNetworkId() const { return static_cast<uint32_t>(m_defaultNetworkId); }
  void SetDefaultNetworkId(uint32_t id) { m_defaultNetworkId = static_cast<int32_t>(id); }

  // ---- Objects ----
  // Gives the object a new id and appends it; an object made without a context gets the
  // store's default context.
  bool AddNewObject(TTavrixObject* object);
  // Appends an object read from the settings, keeping its id (context as AddNewObject).
  bool AddLoadedObject(TTavrixObject* object);
  // Borrowed.
  TTavrixObject* FindObject(uint32_t id) const;
  // Takes the objects lock as a reader (9000 ms) itself; null when none has the name or the
  // lock is not had. REQUIRES: the caller does not hold the objects lock.
  TRefPtr<TTavrixObject> FindObjectByName(const TString& name);
  int GetObjectCount() const { return m_objects.GetCount(); }
  // Borrowed; REQUIRES: 0 <= index < GetObjectCount().
  TTavrixObject* GetObject(int index) const { return m_objects.GetAt(index).Get(); }
  const TPtrArray<TRefPtr<TTavrixObject>>& GetObjects() const { return m_objects; }
  // Appends the id of every object, in list order.
  void GetObjectIds(TPtrArray<uint32_t>& ids) const;
  // One object's fields as the object pages list them, copied under the objects lock. The
  // reference lets the caller take the object's own lock for its agents afterwards.
  struct TObjectView {
    TRefPtr<TTavrixObject> object;
    uint32_t id = 0;
    uint32_t operatorGroupId = 0;
    TString name;
    TString description;
    bool active = false;
    bool maintenance = false;
    TRefPtr<TNetwork> network;  // the object's network; null when it no longer exists
  };
  // Appends a view of each object in list order; with `groupIds`, only of the objects whose
  // operator group is among them (an operator's own objects). Caller: objects lock.
  void GetObjectViews(std::vector<TObjectView>& views,
                      const std::vector<uint32_t>* groupIds = nullptr) const;
  // Takes the objects lock as a writer (9000 ms) itself and appends every object's address in
  // list order; nothing when the lock is not had. REQUIRES: the caller does not hold it.
  void GetObjectAddresses(TPtrArray<TString>& addresses);
  // Takes the object's record out of the list, nothing else (its agents, trees and reports are
  // the caller's); false when no object has the id. Caller: objects lock as a writer.
  bool RemoveObjectRecord(uint32_t id);
  // A deleted object whose lock was busy: its agents hold it by reference, so it is kept
  // aside until ReleaseRemovedObjects can take them off. Caller: objects lock as a writer.
  void KeepRemovedObject(const TRefPtr<TTavrixObject>& object);
  // Adds a new agent (new id) to the object under the object's lock (writer, 9000 ms); false,
  // adding nothing, when that lock is not had.
  bool TestObject(TTavrixObject* object, TTavrixPlugin* agent);
  // The agent with the id, looked for object by object under each object's lock (reader,
  // 9000 ms; an object whose lock is not had is skipped). Caller: objects lock.
  TRefPtr<TTavrixPlugin> FindPlugin(uint32_t agentId);

  // Start-up repairs: a default network exists, and objects without network get it (caller:
  // objects lock as a writer).
  void ValidateNetworks();

  // ---- Releasing objects ----
  // Shutdown: empties the object and network lists, agent by agent. Takes the objects lock
  // (writer) and each object's lock without limit itself.
  void ReleaseObjects();
  // Takes the agents off the deleted objects whose lock was busy when they were deleted, each
  // object's lock within `timeoutMs`. Caller: objects lock as a writer.
  void ReleaseRemovedObjects(uint32_t timeoutMs);

 private:
  TListLocks::TSet& m_locks;
  IAgentContext& m_defaultContext;
  TPtrArray<TRefPtr<TTavrixObject>> m_objects;
  TPtrArray<TRefPtr<TNetwork>> m_networks;
  // Deleted objects that still hold their agents.
  TPtrArray<TRefPtr<TTavrixObject>> m_removedObjects;
  int32_t m_defaultNetworkId = -1;  // NW_DEF_ID
};

}  // namespace ov
