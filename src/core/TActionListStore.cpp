#include "core/TActionListStore.h"

#include "foundation/RecordList.h"
#include "foundation/TDataFile.h"

namespace ov {

namespace {
constexpr uint32_t kNoDefaultActionList = 0xFFFFFFFFu;
}  // namespace

void TActionListStore::AddActionList(const TRefPtr<TAlarmActionList>& list) {
  if (!list) return;
  if (m_actionLists.GetCount() == 0) SetDefaultActionListId(list->GetId());
  m_actionLists.Add(list);
}

void TActionListStore::AddLoadedActionList(const TRefPtr<TAlarmActionList>& list) {
  if (list) m_actionLists.Add(list);
}

TAlarmActionList* TActionListStore::FindActionList(uint32_t id) const {
  return FindById(m_actionLists, id);
}

TAlarmActionList* TActionListStore::GetActionList(int index) const {
  return RecordAt(m_actionLists, index);
}

TAlarmActionList* TActionListStore::GetDefaultActionList() const {
  const uint32_t id = GetDefaultActionListId();
  if (id != kNoDefaultActionList) {
    if (TAlarmActionList* list = FindActionList(id)) return list;
  }
  return GetActionList(0);
}

TRefPtr<TAlarmActionList> TActionListStore::RemoveActionList(uint32_t id) {
  const int index = IndexOfId(m_actionLists, id);
  if (index < 0) return TRefPtr<TAlarmActionList>();
  TRefPtr<TAlarmActionList> list = m_actionLists[index];
  m_actionLists.RemoveAt(index);
  return list;
}

void TActionListStore::SaveActionLists(TDataFile& file) const {
  for (const TRefPtr<TAlarmActionList>& list : m_actionLists) list->Save(file);
}

}  // namespace ov
