// TActionListStore: the alarm action lists and the id of the default one (TAVRIX_LIST_DEF).
// Owned by the model (TModel::GetActionListStore) and guarded by the action-lists lock,
// which the caller holds: as a reader to find, as a writer to add or remove. Not thread-safe
// on its own; the lock is the only guard. Repairs that touch objects stay with the manager.
#pragma once

#include <cstdint>

#include "core/TListLocks.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "model/TAlarmActionList.h"

namespace ov {

class TDataFile;

class TActionListStore {
 public:
  // `locks` is the manager's one set; the store uses its action-lists lock.
  explicit TActionListStore(TListLocks::TSet& locks) : m_locks(locks) {}
  TActionListStore(const TActionListStore&) = delete;
  TActionListStore& operator=(const TActionListStore&) = delete;

  // A bare pointer is borrowed (valid while the lock is held); a TRefPtr carries a reference
  // for the caller.
  // Appends the list keeping its id; the first list added to an empty list becomes the default.
  void AddActionList(const TRefPtr<TAlarmActionList>& list);
  // Appends a list read from the settings: its id kept, the stored default id left alone.
  void AddLoadedActionList(const TRefPtr<TAlarmActionList>& list);
  TAlarmActionList* FindActionList(uint32_t id) const;
  int GetActionListCount() const { return m_actionLists.GetCount(); }
  // Null out of range.
  TAlarmActionList* GetActionList(int index) const;
  // The default list; the first list when the default id is 0xFFFFFFFF or names no list;
  // null when there are none.
  TAlarmActionList* GetDefaultActionList() const;
  // Takes the list of that id out and hands it back; null (and nothing removed) when no list
  // has the id. Repairing the references to it is the manager's (DeleteActionList).
  TRefPtr<TAlarmActionList> RemoveActionList(uint32_t id);
  // TAVRIX_LIST_DEF.
  uint32_t GetDefaultActionListId() const { return static_cast<uint32_t>(m_defaultActionListId); }
  void SetDefaultActionListId(uint32_t id) { m_defaultActionListId = static_cast<int32_t>(id); }
  // Writes the block of every list in list order.
  void SaveActionLists(TDataFile& file) const;

  TReadWriteLock& GetLock() { return m_locks.Get(TListLocks::kActionLists); }

 private:
  TListLocks::TSet& m_locks;
  TPtrArray<TRefPtr<TAlarmActionList>> m_actionLists;
  int32_t m_defaultActionListId = -1;  // TAVRIX_LIST_DEF
};

}  // namespace ov
