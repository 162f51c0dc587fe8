#include "model/TAlarmActionList.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

const TDataFileField<TAlarmActionList> TAlarmActionList::kFields[3] = {
    {"TAVRIX_LIST_NM", &TAlarmActionList::m_name},
    {"TAVRIX_LIST_DS", &TAlarmActionList::m_description},
    {"TAVRIX_LIST_ID", &TAlarmActionList::m_id},
};

void TAlarmActionList::PlaceByPosition(const TRefPtr<TAlarmAction>& action) {
  TPtrArray<TRefPtr<TAlarmAction>> ordered;
  bool placed = false;
  for (const TRefPtr<TAlarmAction>& other : m_actions) {
    if (other == action) continue;
    if (!placed && other->GetPosition() > action->GetPosition()) {
      ordered.Add(action);
      placed = true;
    }
    ordered.Add(other);
  }
  if (!placed) ordered.Add(action);
  m_actions = std::move(ordered);
}

void TAlarmActionList::AddAction(const TRefPtr<TAlarmAction>& action) {
  if (action) PlaceByPosition(action);
}

void TAlarmActionList::RepositionAction(const TRefPtr<TAlarmAction>& action) {
  for (const TRefPtr<TAlarmAction>& other : m_actions) {
    if (other == action) {
      PlaceByPosition(action);
      return;
    }
  }
}

void TAlarmActionList::RemoveAction(int index) {
  if (index >= 0 && index < m_actions.GetCount()) m_actions.RemoveAt(index);
}

TAlarmAction* TAlarmActionList::GetActionAt(int index) const {
  if (index < 0 || index >= m_actions.GetCount()) return nullptr;
  return m_actions[index].Get();
}

TAlarmAction* TAlarmActionList::FindAction(uint32_t id) const {
  for (const TRefPtr<TAlarmAction>& action : m_actions) {
    if (action->GetId() == id) return action.Get();
  }
  return nullptr;
}

TAlarmAction* TAlarmActionList::FindActionByType(uint32_t type) const {
  for (const TRefPtr<TAlarmAction>& action : m_actions) {
    if (action->GetType() == type) return action.Get();
  }
  return nullptr;
}

void TAlarmActionList::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields, [&] {
    for (const TRefPtr<TAlarmAction>& action : m_actions) action->Save(file);
  });
}

void TAlarmActionList::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields, [&](const TString& name) {
    if (name != TAlarmAction::kBlockName) return false;
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->Load(file);
    AddAction(action);
    return true;
  });
  GetIdCounter().Raise(m_id);
}

}  // namespace ov
