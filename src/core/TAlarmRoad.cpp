// The alarm road after a completed test: alarm, escalation and recovery, and the action runner
// that turns one action of a list into one job, one small function per job kind.
#include "core/TAlarmRoad.h"

#include "core/ActionJobQueue.h"
#include "core/IActionJobBuilder.h"
#include "core/NotificationText.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TRefPtr.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"

namespace ov {

namespace {

// "http://" or "https://" and the rest of a configured request URL: a URL given with https
// keeps it and always means TLS; otherwise everything up to the first "http://" is dropped
// and the SSL switch chooses the scheme.
TString NormaliseHttpUrl(const TString& configured, bool& ssl) {
  TString url = configured;
  url.Trim();
  if (url.Find("https://", true) == 0) {
    ssl = true;
    return "https://" + url.Range(8, url.GetLength());
  }
  const int http = url.Find("http://", true);
  const TString address = http >= 0 ? url.Range(http + 7, url.GetLength()) : url;
  return (ssl ? "https://" : "http://") + address;
}

constexpr const char* kMailGroupMissing =
    "Cant send mail to operators, cant find operator group for agent %s (Objekt %s)";

}  // namespace

TAlarmRoad::TAlarmRoad(TTavrixCore& core, TListLocks::TSet& locks, TCoreFactory& factory)
    : m_core(core), m_locks(locks), m_factory(factory) {}

// ---- The road ----

void TAlarmRoad::LogAgentLine(TTavrixPlugin& agent, TTavrixObject* object, const TString& text) {
  if (object != nullptr) {
    m_core.LogAgentMessage(object, &agent, text);
    return;
  }
  TLogFanOut::TAgentSource source;
  source.agentName = agent.GetName();
  source.agentId = static_cast<int32_t>(agent.GetId());
  m_core.GetSystemLog().LogAgentMessage(source, text);
}

void TAlarmRoad::Run(TTavrixPlugin& agent, uint32_t previousStatus) {
  const TRefPtr<TTavrixObject> object = TModel::OwningObject(agent);
  TAlarmState& alarm = agent.GetAlarmState();
  const uint32_t status = agent.GetStatus();
  if (status == TTavrixPlugin::kStatusAlarm) {
    alarm.SetAlarmCount(alarm.GetAlarmCount() + 1);
    if (previousStatus != TTavrixPlugin::kStatusAlarm && agent.GetErrorLogCount() > 0) {
      LogAgentLine(agent, object.Get(), "Agent entered alarm state");
      LogAgentLine(agent, object.Get(),
                   agent.GetErrorLogEntry(agent.GetErrorLogCount() - 1)->GetMessage());
    }
    RunAlarmActions(agent);
    alarm.SetLastAlarmTime(static_cast<uint32_t>(m_core.NowSeconds()));
  } else if (status == TTavrixPlugin::kStatusFailed &&
             previousStatus == TTavrixPlugin::kStatusAlarm) {
    // Recovery: the test thread turned the alarm into Failed on the first good test.
    RunRestartActions(agent);
    agent.SetStatus(TTavrixPlugin::kStatusOk);
    alarm.ResetAlarmLevel();
    alarm.SetAlarmCount(0);
    alarm.SetFailures(0);
    LogAgentLine(agent, object.Get(), "Agent ok");
  } else if (status == TTavrixPlugin::kStatusOk && previousStatus == TTavrixPlugin::kStatusFailed) {
    alarm.SetFailures(0);
    alarm.ResetAlarmLevel();
  }
}

TAlarmActionList* TAlarmRoad::FindStepList(const TTavrixPlugin& agent, const TTavrixObject* object,
                                           bool alarm) {
  // A list id that names a deleted list counts as none: the next candidate is tried.
  const uint32_t agentListId = alarm ? agent.GetAlarmListId() : agent.GetRestartListId();
  TAlarmActionList* list = nullptr;
  if (agentListId != 0) list = m_core.GetModel().GetActionListStore().FindActionList(agentListId);
  if (list == nullptr && object != nullptr) {
    list = m_core.GetModel().GetActionListStore().FindActionList(
        alarm ? object->GetActionListId() : object->GetRestartListId());
  }
  if (list == nullptr && alarm)
    list = m_core.GetModel().GetActionListStore().GetDefaultActionList();
  return list;
}

void TAlarmRoad::RunAlarmActions(TTavrixPlugin& agent) {
  const TRefPtr<TTavrixObject> object = TModel::OwningObject(agent);
  TListLocks lists(m_locks, {{TListLocks::kActionLists, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);

  const TRefPtr<TAlarmActionList> list(FindStepList(agent, object.Get(), true));
  if (!list) {
    lists.Unlock();
    m_core.LogSystemMessage(TString::Formatted("Could not find any actionlist for object %s",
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

void TAlarmRoad::RunRestartActions(TTavrixPlugin& agent) {
  const TRefPtr<TTavrixObject> object = TModel::OwningObject(agent);
  TListLocks lists(m_locks, {{TListLocks::kActionLists, TListLocks::kWrite}});
  lists.Lock(TReadWriteLock::kInfinite);

  const TRefPtr<TAlarmActionList> list(FindStepList(agent, object.Get(), false));
  if (!list) return;
  for (int i = 0; i < list->GetActionCount(); ++i) {
    const TRefPtr<TAlarmAction> action(list->GetActionAt(i));
    if (!action || action->GetType() == TAlarmAction::kListReset) continue;
    ExecuteAlarmAction(agent, *action, false);
  }
}

// ---- The action runner ----

void TAlarmRoad::Queue(std::unique_ptr<TActionJob> job) {
  // The thread is read at each job: the manager lets it go at shutdown.
  HandToActionThread(m_core.GetActionThread(), std::move(job),
                     [this](const TString& line) { m_core.LogSystemMessage(line, 0); });
}

struct TAlarmRoad::TActionRun {
  TActionRun(TTavrixPlugin& runAgent, TAlarmAction& runAction, bool runAlarm,
             const TRefPtr<TTavrixObject>& runObject, IActionJobBuilder& builders,
             TListLocks::TSet& locks)
      : agent(runAgent),
        action(runAction),
        alarm(runAlarm),
        object(runObject),
        groupId(runObject ? runObject->GetOperatorGroupId() : 0),
        objectName(runObject ? runObject->GetName() : TString()),
        objectAddress(runObject ? runObject->GetDestination() : TString()),
        jobs(builders),
        operatorLocks(locks, {{TListLocks::kOperators, TListLocks::kRead},
                              {TListLocks::kOperatorGroups, TListLocks::kRead}}) {}

  TTavrixPlugin& agent;
  TAlarmAction& action;
  const bool alarm;
  const TRefPtr<TTavrixObject> object;
  const uint32_t groupId;
  const TString objectName;
  const TString objectAddress;
  IActionJobBuilder& jobs;
  TNotificationInput input;
  TString message;
  TString subject;
  // For mail, SMS and PageGate the group locks stay held until the job is queued (the texts
  // read the operator list); the HTTP request gives them back once it has its recipients.
  TListLocks operatorLocks;
  TPtrArray<TMailRecipient> recipients;
};

// Only the notices show the tree note (%X): the command lines leave it empty and the host
// actions build no text at all, so neither walks the dependency trees for it. Reboot, list
// reset, FTP transfer, report, agent trigger and uptime refresh have no job here.
const TAlarmRoad::TActionKind TAlarmRoad::kActionKinds[] = {
    {TAlarmAction::kSendMail, true, true, &TAlarmRoad::QueueMail},
    {TAlarmAction::kSendSms, true, true, &TAlarmRoad::QueueSms},
    {TAlarmAction::kWindowsCommand, false, true, &TAlarmRoad::QueueCommand},
    {TAlarmAction::kRemoteCommand, false, true, &TAlarmRoad::QueueRemoteCommand},
    {TAlarmAction::kStopService, false, false, &TAlarmRoad::QueueServiceControl},
    {TAlarmAction::kStartService, false, false, &TAlarmRoad::QueueServiceControl},
    {TAlarmAction::kPauseService, false, false, &TAlarmRoad::QueueServiceControl},
    {TAlarmAction::kContinueService, false, false, &TAlarmRoad::QueueServiceControl},
    {TAlarmAction::kPageGate, true, true, &TAlarmRoad::QueuePageGate},
    {TAlarmAction::kClearEventLog, false, false, &TAlarmRoad::QueueClearEventLog},
    {TAlarmAction::kNetSend, true, true, &TAlarmRoad::QueueNetSend},
    {TAlarmAction::kWakeOnLan, false, false, &TAlarmRoad::QueueWakeOnLan},
    {TAlarmAction::kRestartService, false, false, &TAlarmRoad::QueueServiceControl},
    {TAlarmAction::kSnmpSet, false, false, &TAlarmRoad::QueueSnmpSet},
    {TAlarmAction::kHttpRequest, true, true, &TAlarmRoad::QueueHttpRequest},
};

const TAlarmRoad::TActionKind* TAlarmRoad::FindActionKind(uint32_t type) {
  for (const TActionKind& kind : kActionKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

void TAlarmRoad::ExecuteAlarmAction(TTavrixPlugin& agent, TAlarmAction& action, bool alarm) {
  if (m_core.AreActionsDisabled()) return;
  const TRefPtr<TTavrixPlugin> holdAgent(&agent);
  const TRefPtr<TAlarmAction> holdAction(&action);
  const TRefPtr<TTavrixObject> object = TModel::OwningObject(agent);
  const TActionKind* kind = FindActionKind(action.GetType());

  IActionJobBuilder* jobs = m_factory.GetActionJobBuilder();
  if (jobs == nullptr) {
    // Without the action subsystem nothing can be sent: say so rather than stay silent.
    if (kind != nullptr) {
      m_core.LogSystemMessage("Can not add an alarm action",
                              object ? object->GetOperatorGroupId() : 0);
    }
    return;
  }
  if (kind == nullptr) return;

  TActionRun run(agent, action, alarm, object, *jobs, m_locks);
  LookUpTextValues(run, *kind);
  run.message = alarm ? agent.GetAlarmMessage() : agent.GetRestartMessage();
  if (run.message.IsEmpty()) {
    run.message = alarm ? m_core.GetProgramSettings().GetAlarmText() : m_core.GetProgramSettings().GetRestartText();
  }
  run.subject = alarm ? agent.GetAlarmSubject() : agent.GetRestartSubject();
  if (run.subject.IsEmpty()) {
    run.subject = alarm ? m_core.GetProgramSettings().GetAlarmSubject() : m_core.GetProgramSettings().GetRestartSubject();
  }
  run.input.recipients = &run.recipients;
  (this->*kind->queue)(run);
}

void TAlarmRoad::LookUpTextValues(TActionRun& run, const TActionKind& kind) {
  if (kind.notice && run.agent.IsInDependencyTree()) {
    TListLocks locks(m_locks, {{TListLocks::kDependencyTrees, TListLocks::kRead},
                               {TListLocks::kObjects, TListLocks::kRead}});
    if (locks.Lock(TTavrixCore::kLockTimeoutMs)) {
      run.input.treeNote = BuildDependencyTreeNote(run.agent.GetId());
    }
  }
  if (kind.buildsText && run.object) {
    TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(TTavrixCore::kLockTimeoutMs)) {
      if (const TRefPtr<TNetwork> network = m_core.FindNetwork(run.object->GetNetworkId())) {
        run.input.customerText = network->GetCustomerName();
        run.input.networkName = network->GetName();
      }
    }
  }
}

TAlarmRoad::TGroupStep TAlarmRoad::ListGroup(TActionRun& run, uint32_t channel, bool wholeGroup,
                                             const char* missingGroup) {
  if (!run.operatorLocks.Lock(TTavrixCore::kLockTimeoutMs)) return TGroupStep::kNoLocks;
  const TOperatorGroup* group = m_core.GetModel().GetOperatorStore().FindOperatorGroup(run.groupId);
  if (group == nullptr) {
    run.operatorLocks.Unlock();
    m_core.LogSystemMessage(
        TString::Formatted(missingGroup, run.agent.GetName().CStr(), run.objectName.CStr()), 0);
    return TGroupStep::kNoGroup;
  }
  const TAlarmAction& action = run.action;
  CollectRecipients(*group, action, run.recipients, action.GetToOperatorOnDuty() != 0, wholeGroup,
                    !action.GetExtraRecipients().IsEmpty(), channel);
  run.input.operatorsLockHeld = true;
  return TGroupStep::kListed;
}

void TAlarmRoad::QueueMail(TActionRun& run) {
  const TAlarmAction& action = run.action;
  if (ListGroup(run, kChannelMail, action.GetMailToGroup() != 0, kMailGroupMissing) !=
      TGroupStep::kListed) {
    return;
  }
  run.input.shortForm = action.GetShortMessage() != 0;
  TMailPartArray attachments;
  run.input.attachments = &attachments;
  TString body;
  const bool html = NotificationBuilder(&run.agent, run.message, run.input, body);
  run.input.attachments = nullptr;
  run.input.subject = true;
  TString subjectText;
  NotificationBuilder(&run.agent, run.subject, run.input, subjectText);
  Queue(run.jobs.MakeMailJob(run.recipients, subjectText, body, attachments,
                             html ? "text/html" : "text/plain", 0));
}

void TAlarmRoad::QueueSms(TActionRun& run) {
  if (ListGroup(run, kChannelSms, run.action.GetSmsToGroup() != 0,
                "Cant send SMS to operators, cant find operatorgroup for agent %s "
                "(Objekt %s)") != TGroupStep::kListed) {
    return;
  }
  TString text;
  NotificationBuilder(&run.agent, run.message, run.input, text);
  Queue(run.jobs.MakeSmsJob(run.recipients, text, run.groupId));
}

void TAlarmRoad::QueuePageGate(TActionRun& run) {
  if (ListGroup(run, kChannelPageGate, run.action.GetPageGateToGroup() != 0,
                "Cant send message to PageGate, cant find operatorgroup for agent %s "
                "(Objekt %s)") != TGroupStep::kListed) {
    return;
  }
  run.input.shortForm = run.action.GetShortMessage() != 0;
  TString text;
  NotificationBuilder(&run.agent, run.message, run.input, text);
  Queue(run.jobs.MakePageGateJob(run.recipients, m_core.GetProgramSettings().GetPageGateHost(),
                                 text, run.groupId));
}

void TAlarmRoad::QueueCommand(TActionRun& run) {
  // Split first, expand each argument afterwards: a value stays one argument whatever it
  // holds, and no shell ever reads it.
  run.input.recipients = nullptr;
  TPtrArray<TString> templates;
  SplitCommandArguments(run.action.GetExecuteParameters(), templates);
  TPtrArray<TString> arguments;
  for (const TString& argument : templates) {
    TString expanded;
    NotificationBuilder(&run.agent, argument, run.input, expanded);
    arguments.Add(expanded);
  }
  Queue(run.jobs.MakeWindowsCommandJob(run.action.GetExecute(), arguments, run.groupId));
}

void TAlarmRoad::QueueRemoteCommand(TActionRun& run) {
  const TAlarmAction& action = run.action;
  run.input.recipients = nullptr;
  run.input.encoding = TNotificationInput::TEncoding::kShellQuote;
  const TString host = action.GetHost().IsEmpty() ? run.objectAddress : action.GetHost();
  TString command;
  NotificationBuilder(&run.agent, action.GetExecute(), run.input, command);
  Queue(run.jobs.MakeRemoteCommandJob(command, host, action.GetPort(), action.GetUser(),
                                      action.GetPassword(), action.GetTelnet() != 0, run.groupId));
}

void TAlarmRoad::QueueServiceControl(TActionRun& run) {
  const TAlarmAction& action = run.action;
  const TString host =
      action.GetServiceHost().IsEmpty() ? run.objectAddress : action.GetServiceHost();
  Queue(
      run.jobs.MakeServiceControlJob(action.GetType(), host, action.GetServiceName(), run.groupId));
}

void TAlarmRoad::QueueClearEventLog(TActionRun& run) {
  const TAlarmAction& action = run.action;
  const TString host = action.GetHost().IsEmpty() ? run.objectAddress : action.GetHost();
  if (host.IsEmpty()) return;
  Queue(
      run.jobs.MakeClearEventLogJob(action.GetLogName(), host, action.GetFileName(), run.groupId));
}

void TAlarmRoad::QueueNetSend(TActionRun& run) {
  run.input.recipients = nullptr;
  run.input.shortForm = run.action.GetShortMessage() != 0;
  TString text;
  NotificationBuilder(&run.agent, run.message, run.input, text);
  Queue(run.jobs.MakeNetSendJob(run.action.GetHost(), run.action.GetUser(), text, run.groupId));
}

void TAlarmRoad::QueueWakeOnLan(TActionRun& run) {
  const TAlarmAction& action = run.action;
  const TString mac = action.GetMac().IsEmpty()
                          ? (run.object ? run.object->GetMacAddress() : TString())
                          : action.GetMac();
  Queue(run.jobs.MakeWakeOnLanJob(mac, run.objectAddress, action.GetRetryDelay(),
                                  action.GetRetryCount(), run.groupId));
}

void TAlarmRoad::QueueSnmpSet(TActionRun& run) {
  const TAlarmAction& action = run.action;
  const TString host = action.GetHost().IsEmpty() ? run.objectAddress : action.GetHost();
  if (host.IsEmpty()) return;
  Queue(run.jobs.MakeSnmpSetJob(host, action.GetSnmpCommunity(), action.GetSnmpOid(),
                                action.GetSnmpValue(), action.GetSnmpSyntax(), run.groupId));
}

void TAlarmRoad::QueueHttpRequest(TActionRun& run) {
  const TAlarmAction& action = run.action;
  // Without the group locks the request still goes out, with no distribution list.
  if (ListGroup(run, kChannelMail, action.GetMailToGroup() != 0, kMailGroupMissing) ==
      TGroupStep::kNoGroup) {
    return;
  }
  run.operatorLocks.Unlock();
  run.input.operatorsLockHeld = false;
  run.input.encoding = TNotificationInput::TEncoding::kUrl;
  bool ssl = action.GetHttps() != 0;
  const TString url = NormaliseHttpUrl(action.GetHttpUrl(), ssl);
  TString expandedUrl;
  NotificationBuilder(&run.agent, url, run.input, expandedUrl);
  TString data = action.GetExecuteParameters();
  if (!data.IsEmpty()) {
    TString expandedData;
    NotificationBuilder(&run.agent, data, run.input, expandedData);
    data = expandedData;
  }
  Queue(run.jobs.MakeHttpJob(expandedUrl, ssl, action.GetRequestType(), data, action.GetUser(),
                             action.GetPassword(), action.GetPort(), action.GetProxy(),
                             action.GetProxyPort()));
}

}  // namespace ov
