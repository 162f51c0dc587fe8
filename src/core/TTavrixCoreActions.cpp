// The manager's action-list operations, the action-list repair and the action job queue.
#include "core/TTavrixCore.h"

#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"

namespace ov {

namespace {
constexpr uint32_t kNoDefault = 0xFFFFFFFFu;
}  // namespace

void TTavrixCore::AddActionList(const TRefPtr<TAlarmActionList>& list) {
  if (!list) return;
  if (m_actionLists.GetCount() == 0) SetDefaultActionListId(list->GetId());
  m_actionLists.Add(list);
}

void TTavrixCore::AddLoadedActionList(const TRefPtr<TAlarmActionList>& list) {
  if (list) m_actionLists.Add(list);
}

TAlarmActionList* TTavrixCore::FindActionList(uint32_t id) const {
  return FindById(m_actionLists, id);
}

TAlarmActionList* TTavrixCore::GetActionList(int index) const {
  return RecordAt(m_actionLists, index);
}

TAlarmActionList* TTavrixCore::GetDefaultActionList() const {
  const uint32_t id = GetDefaultActionListId();
  if (id != kNoDefault) {
    if (TAlarmActionList* list = FindActionList(id)) return list;
  }
  return GetActionList(0);
}

void TTavrixCore::DeleteActionList(uint32_t id) {
  const int index = IndexOfId(m_actionLists, id);
  if (index < 0) return;
  LogSystemMessage(
      TString::Formatted("Action list %s deleted", m_actionLists[index]->GetName().CStr()), 0);
  m_actionLists.RemoveAt(index);
  ValidateAlarmActions();
}

void TTavrixCore::QueueActionJob(std::unique_ptr<TActionJob> job) {
  if (!job) return;
  if (m_actionThread && m_actionThread->AddJob(job.get())) {
    // The queue owns it now.
    static_cast<void>(job.release());
    return;
  }
  LogSystemMessage("Can not add an alarm action", 0);
}

void TTavrixCore::ValidateAlarmActions() {
  if (m_actionLists.GetCount() == 0) {
    TRefPtr<TAlarmActionList> list = MakeRef<TAlarmActionList>();
    list->SetName("Default list");
    list->SetDescription("The default actionlist");
    list->SetId(GetIdCounter().NextId());
    AddActionList(list);
  }
  // A missing default (deleted while other lists remain) would leave the objects repaired to a
  // list that does not exist; they get the list that stands in for it.
  const uint32_t defaultId = GetDefaultActionList()->GetId();
  const auto missing = [this](uint32_t id) { return id != 0 && FindActionList(id) == nullptr; };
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
