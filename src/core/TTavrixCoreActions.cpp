// The manager's action-list delete and repair (the lists are TActionListStore's).
#include "core/TTavrixCore.h"

#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TIdCounter.h"
#include "foundation/TWriteGuard.h"

namespace ov {

void TTavrixCore::DeleteActionList(uint32_t id) {
  const TRefPtr<TAlarmActionList> list = m_actionListStore.RemoveActionList(id);
  if (!list) return;
  LogSystemMessage(TString::Formatted("Action list %s deleted", list->GetName().CStr()), 0);
  ValidateAlarmActions();
}

void TTavrixCore::ValidateAlarmActions() {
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
