// The manager's alarm road after a completed test: alarm, escalation and recovery.
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TRefPtr.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"

namespace ov {

TRefPtr<TTavrixObject> TTavrixCore::OwningObject(const TTavrixPlugin& agent) {
  // An agent knows its owner only as IAgentOwner; in the model every owner is an object, and
  // a probe's owner (auto-scan, tests) is none.
  return TRefPtr<TTavrixObject>(dynamic_cast<TTavrixObject*>(agent.GetOwner()));
}

void TTavrixCore::AgentStateChanged(TTavrixPlugin& agent, uint32_t previousStatus) {
  const TRefPtr<TTavrixPlugin> hold(&agent);
  if (agent.IsActive()) RunAlarmRoad(agent, previousStatus);
  // The observer sees the state the road leaves (a recovery ends Ok).
  if (m_agentStateObserver) m_agentStateObserver(agent, previousStatus);
}

void TTavrixCore::RunAlarmRoad(TTavrixPlugin& agent, uint32_t previousStatus) {
  const TRefPtr<TTavrixObject> object = OwningObject(agent);
  const auto logLine = [&](const TString& text) {
    if (object) {
      LogAgentMessage(object.Get(), &agent, text);
    } else {
      TLogFanOut::TAgentSource source;
      source.agentName = agent.GetName();
      source.agentId = static_cast<int32_t>(agent.GetId());
      LogAgentMessage(source, text);
    }
  };

  TAlarmState& alarm = agent.GetAlarmState();
  const uint32_t status = agent.GetStatus();
  if (status == TTavrixPlugin::kStatusAlarm) {
    alarm.SetAlarmCount(alarm.GetAlarmCount() + 1);
    if (previousStatus != TTavrixPlugin::kStatusAlarm && agent.GetErrorLogCount() > 0) {
      logLine("Agent entered alarm state");
      logLine(agent.GetErrorLogEntry(agent.GetErrorLogCount() - 1)->GetMessage());
    }
    RunAlarmActions(agent);
    alarm.SetLastAlarmTime(static_cast<uint32_t>(NowSeconds()));
  } else if (status == TTavrixPlugin::kStatusFailed &&
             previousStatus == TTavrixPlugin::kStatusAlarm) {
    // Recovery: the test thread turned the alarm into Failed on the first good test.
    RunRestartActions(agent);
    agent.SetStatus(TTavrixPlugin::kStatusOk);
    alarm.ResetAlarmLevel();
    alarm.SetAlarmCount(0);
    alarm.SetFailures(0);
    logLine("Agent ok");
  } else if (status == TTavrixPlugin::kStatusOk &&
             previousStatus == TTavrixPlugin::kStatusFailed) {
    alarm.SetFailures(0);
    alarm.ResetAlarmLevel();
  }
}

void TTavrixCore::RunAlarmActions(TTavrixPlugin& agent) {
  const TRefPtr<TTavrixObject> object = OwningObject(agent);
  TListLocks lists(m_listLocks, {{TListLocks::kActionLists, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);

  // A list id that names a deleted list counts as none: the next candidate is tried.
  TRefPtr<TAlarmActionList> list;
  if (agent.GetAlarmListId() != 0) list = m_actionListStore.FindActionList(agent.GetAlarmListId());
  if (!list && object) list = m_actionListStore.FindActionList(object->GetActionListId());
  if (!list) list = m_actionListStore.GetDefaultActionList();
  if (!list) {
    lists.Unlock();
    LogSystemMessage(TString::Formatted("Could not find any actionlist for object %s",
                                        object ? object->GetName().CStr() : ""),
                     0);
    return;
  }

  TAlarmState& alarm = agent.GetAlarmState();
  const uint32_t level = alarm.GetAlarmLevel();
  bool reset = false;
  for (int i = 0; i < list->GetActionCount(); ++i) {
    const TRefPtr<TAlarmAction> action(list->GetActionAt(i));
    if (!action || action->GetPosition() != level) continue;
    if (action->GetType() == TAlarmAction::kListReset) {
      reset = true;
    } else {
      ExecuteAlarmAction(agent, *action, true);
    }
  }
  if (reset) {
    alarm.ResetAlarmLevel();
  } else {
    alarm.RaiseAlarmLevel();
  }
}

void TTavrixCore::RunRestartActions(TTavrixPlugin& agent) {
  const TRefPtr<TTavrixObject> object = OwningObject(agent);
  TListLocks lists(m_listLocks, {{TListLocks::kActionLists, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);

  TRefPtr<TAlarmActionList> list;
  if (agent.GetRestartListId() != 0) {
    list = m_actionListStore.FindActionList(agent.GetRestartListId());
  }
  if (!list && object) list = m_actionListStore.FindActionList(object->GetRestartListId());
  if (!list) return;
  for (int i = 0; i < list->GetActionCount(); ++i) {
    const TRefPtr<TAlarmAction> action(list->GetActionAt(i));
    if (!action || action->GetType() == TAlarmAction::kListReset) continue;
    ExecuteAlarmAction(agent, *action, false);
  }
}

}  // namespace ov
