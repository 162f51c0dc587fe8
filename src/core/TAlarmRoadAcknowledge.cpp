// The alarm road's acknowledgement: ending an agent's alarm on an operator's word and
// telling the rest of the responsible group.
#include "core/IActionJobBuilder.h"
#include "core/TAlarmRoad.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TRefPtr.h"
#include "foundation/TWriteGuard.h"

namespace ov {

void TAlarmRoad::DispatchMessage(TTavrixObject& object, TTavrixPlugin& agent,
                                 const TString& message, const TString& userName,
                                 uint32_t channels) {
  const TRefPtr<TTavrixObject> holdObject(&object);
  const TRefPtr<TTavrixPlugin> holdAgent(&agent);

  // The caller holds the objects lock: the network is looked up without taking it again.
  TNotificationInput input;
  if (const TRefPtr<TNetwork> network = m_core.FindNetwork(object.GetNetworkId())) {
    input.customerText = network->GetCustomerName();
    input.networkName = network->GetName();
  }

  TListLocks lists(m_locks, {{TListLocks::kOperators, TListLocks::kWrite},
                             {TListLocks::kOperatorGroups, TListLocks::kWrite},
                             {TListLocks::kActionLists, TListLocks::kWrite}});
  if (!lists.Lock(TTavrixCore::kLockTimeoutMs)) {
    m_core.LogSystemMessage("Failed to access all required locks, DispatchMessage failed", 0);
    return;
  }

  const uint32_t groupId = agent.GetAcknowledgeGroupId() != 0 ? agent.GetAcknowledgeGroupId()
                                                              : object.GetOperatorGroupId();
  if (groupId == 0) return;
  const TOperator* acknowledging =
      m_core.GetModel().GetOperatorStore().FindOperatorByName(userName.CStr());
  const uint32_t acknowledgingId = acknowledging != nullptr ? acknowledging->GetId() : 0;
  const TOperatorGroup* group = m_core.GetModel().GetOperatorStore().FindOperatorGroup(groupId);
  if (group == nullptr) return;
  IActionJobBuilder* jobs = m_factory.GetActionJobBuilder();
  if (jobs == nullptr) {
    m_core.LogSystemMessage("Can not add an alarm action", object.GetOperatorGroupId());
    return;
  }

  input.subject = true;
  input.shortForm = true;
  input.operatorText = userName;
  input.operatorsLockHeld = true;
  const uint32_t logGroup = object.GetOperatorGroupId();
  for (const uint32_t operatorId : group->GetOperatorIds()) {
    if (operatorId == acknowledgingId) continue;
    const TOperator* op = m_core.GetModel().GetOperatorStore().FindOperator(operatorId);
    if (op == nullptr) continue;
    // One notice per operator and channel, for this operator alone.
    if ((channels & kAcknowledgeMail) != 0 && !op->GetEmail().IsEmpty()) {
      TPtrArray<TMailRecipient> recipients;
      if (AddOperatorRecipient(*op, kChannelMail, recipients)) {
        input.recipients = &recipients;
        TString subject;
        NotificationBuilder(&agent, m_core.GetProgramSettings().GetAcknowledgeSubject(), input, subject);
        input.recipients = nullptr;
        Queue(jobs->MakeOperatorMailJob(recipients, subject, message, logGroup));
      }
    }
    if ((channels & kAcknowledgeSms) != 0 && !op->GetSmsNumbers().IsEmpty()) {
      TPtrArray<TMailRecipient> recipients;
      if (AddOperatorRecipient(*op, kChannelSms, recipients)) {
        Queue(jobs->MakeSmsJob(recipients, message, logGroup));
      }
    }
    if ((channels & kAcknowledgePageGate) != 0 && !op->GetPageGateId().IsEmpty()) {
      TPtrArray<TMailRecipient> recipients;
      AddOperatorRecipient(*op, kChannelPageGate, recipients);
      Queue(jobs->MakePageGateJob(recipients, m_core.GetProgramSettings().GetPageGateHost(),
                                  message, logGroup));
    }
  }
}

bool TAlarmRoad::AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                                  const TString& message, uint32_t channels, TString& error) {
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) {
    error = TTavrixCore::kLockedText;
    return false;
  }
  const TRefPtr<TTavrixObject> object(m_core.GetModel().GetObjectStore().FindObject(objectId));
  if (!object) {
    error = "Object has been deleted";
    return false;
  }
  TReadGuard objectLock(object->GetLock());
  if (!objectLock.Lock(TTavrixCore::kLockTimeoutMs)) {
    error = TTavrixCore::kLockedText;
    return false;
  }
  const TRefPtr<TTavrixPlugin> agent = object->FindAgent(agentId);
  if (!agent) {
    error = "Agent has been deleted";
    return false;
  }
  TWriteGuard agentLock(agent->GetLock());
  if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) {
    error = TTavrixCore::kLockedText;
    return false;
  }

  agent->SetActive(false);
  agent->SetStatus(TTavrixPlugin::kStatusOk);
  TAlarmState& alarm = agent->GetAlarmState();
  alarm.SetFailures(0);
  alarm.SetAlarmCount(0);
  alarm.ResetAlarmLevel();
  alarm.SetLastAlarmTime(0);
  m_core.LogSystemMessage(TString::Formatted("Alarm for agent %s acknowledged by user %s",
                                             agent->GetName().CStr(), userName.CStr()),
                          object->GetOperatorGroupId());
  DispatchMessage(*object, *agent, message, userName, channels);
  // Without the mark the switched-off agent would be active again after a restart and alarm
  // once more.
  m_core.SaveSettings(false);
  return true;
}

TString TAlarmRoad::BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName) {
  TNotificationInput input;
  input.subject = true;
  input.shortForm = true;
  input.operatorText = userName;
  TString text;
  NotificationBuilder(&agent, m_core.GetProgramSettings().GetAcknowledgeText(), input, text);
  return text;
}

}  // namespace ov
