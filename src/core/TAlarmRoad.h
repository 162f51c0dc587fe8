// TAlarmRoad: what follows a completed test - alarm, escalation and recovery, the action runner
// that turns one action of a list into one job for the action thread, the notification texts
// and their recipients, and the acknowledgement of an alarm. One object, owned by the manager;
// it reads the model lists through the manager's look-ups and takes their locks from the
// manager's one TListLocks::TSet. Callable from any thread under the locks each operation names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/TListLocks.h"
#include "core/TMailPart.h"
#include "core/TMailRecipient.h"
#include "core/TNotificationInput.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IActionJobBuilder;
class TActionJob;
class TAlarmAction;
class TAlarmActionList;
class TCoreFactory;
class TOperator;
class TOperatorGroup;
class TTavrixCore;
class TTavrixObject;
class TTavrixPlugin;

class TAlarmRoad {
 public:
  // Recipient channels of CollectRecipients and GetOperatorAddresses.
  static constexpr uint32_t kChannelMail = 1;
  static constexpr uint32_t kChannelSms = 2;
  static constexpr uint32_t kChannelPageGate = 3;
  // Channels of the acknowledge notices.
  static constexpr uint32_t kAcknowledgeMail = 0x01;
  static constexpr uint32_t kAcknowledgeSms = 0x02;
  static constexpr uint32_t kAcknowledgePageGate = 0x04;

  // REQUIRES: the manager (its look-ups, log and settings), the lock set and the factory (the
  // job builders, read at each use) outlive the road.
  TAlarmRoad(TTavrixCore& core, TListLocks::TSet& locks, TCoreFactory& factory);
  TAlarmRoad(const TAlarmRoad&) = delete;
  TAlarmRoad& operator=(const TAlarmRoad&) = delete;

  // The road of an active agent after a regular test: "Agent entered alarm state" and the
  // newest error on entering Alarm, an alarm step for every test ending in Alarm, the restart
  // step and "Agent ok" on recovery (Failed after Alarm), cleared counts on Ok after Failed.
  // REQUIRES: the agent's write lock held.
  void Run(TTavrixPlugin& agent, uint32_t previousStatus);
  // The alarm step: the actions at the agent's alarm level of its alarm list (else its
  // object's, else the default list), then the level moves on (to 1 after a list reset).
  // REQUIRES: the agent's write lock held; takes the action-lists lock (writer, no limit).
  void RunAlarmActions(TTavrixPlugin& agent);
  // The restart step: every action of the agent's (else its object's) restart list but list
  // resets. REQUIRES: as RunAlarmActions.
  void RunRestartActions(TTavrixPlugin& agent);
  // One action of an alarm (alarm true) or restart list becomes one job for the action thread.
  // REQUIRES: the agent's write lock and the action-lists lock held.
  void ExecuteAlarmAction(TTavrixPlugin& agent, TAlarmAction& action, bool alarm);

  // The recipients of a notifying action out of the group: operators on duty (onDuty) or all
  // of them (wholeGroup), substitutes in their place, the extra recipient; when nobody results
  // the manager, or the whole group when the manager does not exist. REQUIRES: the operators
  // and operator-groups locks held; takes the scheduler lock (reader, 9000 ms) once for onDuty.
  void CollectRecipients(const TOperatorGroup& group, const TAlarmAction& action,
                         TPtrArray<TMailRecipient>& recipients, bool onDuty, bool wholeGroup,
                         bool extraRecipient, uint32_t channel);
  // Appends the operator's addresses of the channel: mail addresses, SMS numbers, or the one
  // PageGate id (also when empty).
  static void GetOperatorAddresses(const TOperator& op, uint32_t channel,
                                   TPtrArray<TString>& addresses);
  // The text of %X: per dependency tree holding the agent, its name and the chain of agents
  // from the root down to the agent with their states. REQUIRES: the dependency-trees and
  // objects locks held (reader).
  TString BuildDependencyTreeNote(uint32_t agentId);
  // Expands the template for the agent into output (nothing at all without an agent): %T time,
  // %G charts, %I customer, %C result, %P operator, %O object, %N network, %S description,
  // %D address, %A agent, %L distribution list, %X tree note, %U operators on duty, %E2 latest
  // error, %E latest error with time. Values are inserted once and never expanded again, made
  // safe by the input's encoding; in an HTML body every value is HTML-escaped with <br> for
  // its line breaks. True when the text was wrapped as an HTML body.
  // REQUIRES: the agent's lock held; takes the scheduler lock (reader, 9000 ms) and, unless
  // the input says the caller holds it, the operators lock (reader, 9000 ms).
  bool NotificationBuilder(TTavrixPlugin* agent, const TString& templateText,
                           const TNotificationInput& input, TString& output);

  // The acknowledge notices: every operator of the agent's acknowledge group (else the
  // object's group) but the acknowledging one gets the message by each chosen channel
  // (kAcknowledgeMail, kAcknowledgeSms, kAcknowledgePageGate), one job per operator and channel.
  // Takes the operators, operator-groups and action-lists locks (writers, 9000 ms each);
  // "Failed to access all required locks, DispatchMessage failed" when one is not had.
  // REQUIRES: the objects lock (reader) and the agent's lock held; none of those three.
  void DispatchMessage(TTavrixObject& object, TTavrixPlugin& agent, const TString& message,
                       const TString& userName, uint32_t channels);
  // The acknowledgement of an operator: under the objects lock, the object's lock (readers)
  // and the agent's lock (writer), 9000 ms each, ends the agent's alarm (inactive, Ok, counts
  // 0, level 1, last alarm time 0), logs "Alarm for agent %s acknowledged by user %s" and sends
  // the notices, and marks the settings as changed so that the agent stays off after a
  // restart. False with the reason in `error` (the lock text, "Object has been deleted",
  // "Agent has been deleted") when a lock is not had or the object or agent does not exist.
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                        const TString& message, uint32_t channels, TString& error);
  // The text the acknowledge form shows: MISC_ACK_F expanded as a subject in short form with
  // the operator's login as %P. REQUIRES: the agent's lock held, the operators lock not held.
  TString BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName);

 private:
  // One action on its way to its job: what the runner looked up once for every job kind.
  struct TActionRun;
  using TJobMaker = void (TAlarmRoad::*)(TActionRun& run);
  // A row per action type: whether its text shows the tree note, whether it builds a text at
  // all (and so needs the network's names), and what queues its job.
  struct TActionKind {
    uint32_t type;
    bool notice;
    bool buildsText;
    TJobMaker queue;
  };
  static const TActionKind kActionKinds[];
  static const TActionKind* FindActionKind(uint32_t type);

  // The action list of the step: the agent's, else its object's, else (alarm lists only) the
  // default list. REQUIRES: the action-lists lock held.
  TAlarmActionList* FindStepList(const TTavrixPlugin& agent, const TTavrixObject* object,
                                 bool alarm);
  // The tree note and the network's names for the action's texts, each under its own locks.
  void LookUpTextValues(TActionRun& run, const TActionKind& kind);
  enum class TGroupStep { kListed, kNoLocks, kNoGroup };
  // The group step of the notifying actions: recipients out of the object's operator group,
  // with the operators and operator-groups locks left held; the message missingGroup (agent
  // and object name) when the group does not exist.
  TGroupStep ListGroup(TActionRun& run, uint32_t channel, bool wholeGroup,
                       const char* missingGroup);
  // Hands a job the builders made to the action thread (HandToActionThread): "Can not add an
  // alarm action" when it is not taken.
  void Queue(std::unique_ptr<TActionJob> job);
  void QueueMail(TActionRun& run);
  void QueueSms(TActionRun& run);
  void QueuePageGate(TActionRun& run);
  void QueueCommand(TActionRun& run);
  void QueueRemoteCommand(TActionRun& run);
  void QueueServiceControl(TActionRun& run);
  void QueueClearEventLog(TActionRun& run);
  void QueueNetSend(TActionRun& run);
  void QueueWakeOnLan(TActionRun& run);
  void QueueSnmpSet(TActionRun& run);
  void QueueHttpRequest(TActionRun& run);

  // One expansion of NotificationBuilder, and the value of the placeholder at text[at]
  // appended to out: the length of the placeholder, 0 when there is none.
  struct TExpansion;
  size_t InsertPlaceholder(TExpansion& expansion, const std::string& text, size_t at,
                           std::string& out);
  // The value of %T, %C, %P, %O, %N, %D and %A.
  static TString ShortValue(const TExpansion& expansion, char kind);
  // The operators on duty now, one line each with phone and cellular numbers.
  TString BuildOnDutyText(bool operatorsLockHeld);
  // Appends the operator (login name, trimmed addresses of the channel) when it has any.
  static bool AddOperatorRecipient(const TOperator& op, uint32_t channel,
                                   TPtrArray<TMailRecipient>& recipients);
  // The agent's charts (one PNG per displayed statistics value, 747 x 120, axis labels) as
  // inline parts appended to attachments; returns their image tags.
  TString AppendChartParts(TTavrixPlugin& agent, TMailPartArray& attachments);
  // The line for the log: as an agent message of the object, or of the agent alone when it
  // has no object.
  void LogAgentLine(TTavrixPlugin& agent, TTavrixObject* object, const TString& text);

  TTavrixCore& m_core;
  TListLocks::TSet& m_locks;
  TCoreFactory& m_factory;
};

}  // namespace ov
