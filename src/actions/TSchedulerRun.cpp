// The scheduler's pass: due events, the report queue, expired schedules, maintenance windows.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "actions/DecimalText.h"
#include "actions/TScheduler.h"
#include "core/IActionContext.h"
#include "core/IActionJobBuilder.h"
#include "core/NotificationText.h"
#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TProgramSettings.h"
#include "core/TReportRunSettings.h"
#include "core/TTavrixObject.h"
#include "foundation/CaughtException.h"
#include "foundation/TException.h"
#include "model/TAlarmAction.h"

namespace ov {

namespace {

bool SameMinute(const TTime& a, const TTime& b) {
  return a.GetLocalDayNumber() == b.GetLocalDayNumber() && a.GetHour() == b.GetHour() &&
         a.GetMinute() == b.GetMinute();
}

std::uint32_t Number(const TScheduledEvent& event, int param) {
  return ReadDecimal(event.GetParam(param).View());
}

std::uint16_t Port(const TScheduledEvent& event, int param) {
  return static_cast<std::uint16_t>(Number(event, param));
}

// The entries of one operator for a recipient kind.
void AppendEntries(const TOperator& op, std::uint32_t kind, TPtrArray<TString>& entries) {
  TPtrArray<TString> list;
  if (kind == TAlarmAction::kSendSms) {
    op.GetSmsNumberList(list);
  } else if (kind == TAlarmAction::kPageGate) {
    if (!op.GetPageGateId().IsEmpty()) list.Add(op.GetPageGateId());
  } else {
    op.GetEmailList(list);
  }
  for (const TString& entry : list) entries.Add(entry);
}

// Whether the window that opens on `day` (a local day number) at the window's hour and minute
// holds `now`: inside the downtime, on a day the day tests pick, within the active period.
bool HoldsFromDay(const TMaintenance& window, std::int64_t day, const TTime& now) {
  const TTime opens = TTime::FromLocalDay(day, window.GetStartTime().GetHour(),
                                          window.GetStartTime().GetMinute(), 0);
  const TTime closes(opens.GetValue() + std::int64_t{window.GetDowntimeHours()} * 3600 +
                     std::int64_t{window.GetDowntimeMinutes()} * 60);
  if (now < opens || closes < now) return false;
  // A window takes its objects out only in its active period, judged on the day it opened.
  if (!window.IsInActivePeriod(opens)) return false;
  if (window.GetDayFlags() != 0 && TScheduler::IsWeekdayInFlags(window.GetDayFlags(), opens)) {
    return true;
  }
  if (!window.GetDaysOfMonth().IsEmpty() &&
      TScheduler::IsDayInList(opens.GetDay(), window.GetDaysOfMonth())) {
    return true;
  }
  if (!window.GetEveryNthDay().IsEmpty() &&
      TScheduler::IsEveryNthDay(window.GetStartTime(), window.GetEveryNthDay(), opens)) {
    return true;
  }
  return (window.GetFlags() & TMaintenance::kFlagLastDayOfMonth) != 0 &&
         opens.GetDay() == DaysInMonth(opens.GetYear() + 1900, opens.GetMonth() + 1);
}

}  // namespace

bool TScheduler::IsEventDue(const TScheduledEvent& event, const TTime& now) {
  if ((event.GetFlags() & TScheduledEvent::kFlagRecurring) == 0) {
    if (event.GetLastRun().GetValue() != 0) return false;
    return SameMinute(event.GetActiveFrom(), now);
  }
  if (event.GetLastRun().GetValue() != 0 && SameMinute(event.GetLastRun(), now)) return false;
  if (!IsTimeInList(now.GetHour(), now.GetMinute(), event.GetHours())) return false;
  if (event.GetDayFlags() != 0 && IsWeekdayInFlags(event.GetDayFlags(), now)) return true;
  if ((event.GetFlags() & TScheduledEvent::kFlagLastDayOfMonth) != 0 &&
      now.GetDay() == DaysInMonth(now.GetYear() + 1900, now.GetMonth() + 1)) {
    return true;
  }
  return !event.GetDaysOfMonth().IsEmpty() && IsDayInList(now.GetDay(), event.GetDaysOfMonth());
}

bool TScheduler::IsMaintenanceActive(const TMaintenance& window, const TTime& now) {
  if ((window.GetFlags() & TMaintenance::kFlagRecurring) == 0) {
    const TTime start(window.GetStartTime().GetValue() - window.GetStartTime().GetSecond());
    const TTime end(start.GetValue() + std::int64_t{window.GetDowntimeHours()} * 3600 +
                    std::int64_t{window.GetDowntimeMinutes()} * 60);
    return !(now < start) && !(end < now);
  }
  // A downtime that runs past midnight keeps holding after it: yesterday's window counts too.
  const std::int64_t today = now.GetLocalDayNumber();
  return HoldsFromDay(window, today, now) || HoldsFromDay(window, today - 1, now);
}

void TScheduler::Run(const TPtrArray<TRefPtr<TTavrixObject>>& objects) {
  if (m_context == nullptr) return;
  RunEvents();
  StartQueuedReport();
  const TTime now = Now();
  RemoveExpiredSchedules(now);
  SwitchMaintenance(objects, now);
}

void TScheduler::RunEvents() {
  // Read once for the walk and anew after each execution, which may take its time.
  TTime now = Now();
  int i = 0;
  while (i < m_events.GetCount()) {
    // Held by reference: the event stays alive whatever its execution does to the list.
    const TRefPtr<TScheduledEvent> event = m_events.GetAt(i);
    if (!event->IsActive(now)) {
      if ((event->GetFlags() & TScheduledEvent::kFlagDeleteInactive) != 0) {
        m_events.RemoveAt(i);
      } else {
        ++i;
      }
      continue;
    }
    if (!IsEventDue(*event, now)) {
      ++i;
      continue;
    }
    try {
      Execute(*event);
    } catch (const TException& error) {
      m_context->LogSystemMessage(
          TString::Formatted("Failed to execute scheduled event. %s", error.what()), 0);
    } catch (...) {
      m_context->LogSystemMessage("Failed to execute scheduled event. Unknown error", 0);
    }
    now = Now();
    event->SetLastRun(now);
    ++i;
  }
}

void TScheduler::CollectRecipients(std::uint32_t kind, const TString& operatorParam,
                                   const TString& groupParam, const TString& extra,
                                   TPtrArray<TString>& entries) const {
  // Taken inside the scheduler lock, against the global order: each wait has its time-out
  // and a missed one releases both, so a conflict costs this event its recipients.
  TListLocks locks(m_context->GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                               {TListLocks::kOperatorGroups, TListLocks::kRead}});
  if (!locks.Lock(m_lockTimeoutMs)) return;
  const std::uint32_t operatorId = ReadDecimal(operatorParam.View());
  if (!operatorParam.IsEmpty()) {
    if (const TOperator* op = m_context->FindOperator(operatorId))
      AppendEntries(*op, kind, entries);
  }
  if (!groupParam.IsEmpty()) {
    if (const TOperatorGroup* group =
            m_context->FindOperatorGroup(ReadDecimal(groupParam.View()))) {
      for (const std::uint32_t memberId : group->GetOperatorIds()) {
        const TOperator* op = m_context->FindOperator(memberId);
        if (op != nullptr && op->GetId() != operatorId) AppendEntries(*op, kind, entries);
      }
    }
  }
  if (!extra.IsEmpty()) entries.Add(extra);
}

void TScheduler::Execute(const TScheduledEvent& event) {
  const std::uint32_t type = event.GetActionType();
  const auto p = [&event](int index) { return event.GetParam(index); };
  // Types the manager or the queue carry out themselves need no job builder.
  switch (type) {
    case TAlarmAction::kCreateReport: {
      const std::uint32_t reportId = Number(event, 0);
      TPtrArray<TString> recipients;
      CollectRecipients(TAlarmAction::kSendMail, p(2), p(1), p(3), recipients);
      QueueReportRun(reportId, recipients, p(4), p(5), p(7), p(8), Port(event, 6));
      return;
    }
    case TAlarmAction::kTriggerAgent:
      (void)m_context->TriggerAgentTest(Number(event, 0), Number(event, 1));
      return;
    case TAlarmAction::kRefreshUptime: {
      TTime start(0);
      TTime end(0);
      GetUptimePeriod(Number(event, 0), Now(), &start, &end);
      if (m_uptimeRefresh) {
        (void)m_uptimeRefresh(start.GetValue(), end.GetValue());
      } else {
        (void)m_context->StartUptimeRefresh(start.GetValue(), end.GetValue());
      }
      return;
    }
    case TAlarmAction::kSendMail:
    case TAlarmAction::kSendSms:
    case TAlarmAction::kPageGate:
    case TAlarmAction::kWindowsCommand:
    case TAlarmAction::kRemoteCommand:
    case TAlarmAction::kStopService:
    case TAlarmAction::kStartService:
    case TAlarmAction::kPauseService:
    case TAlarmAction::kContinueService:
    case TAlarmAction::kRestartService:
    case TAlarmAction::kClearEventLog:
    case TAlarmAction::kNetSend:
    case TAlarmAction::kWakeOnLan:
    case TAlarmAction::kHttpRequest:
      break;
    default:
      // Reboot host, list reset, FTP transfer, SNMP set and unknown types: only marked as run.
      return;
  }
  IActionJobBuilder* jobs = m_context->GetActionJobBuilder();
  if (jobs == nullptr) throw TException("no action thread to queue the job to", __FILE__, __LINE__);
  switch (type) {
    case TAlarmAction::kSendMail: {
      TPtrArray<TString> addresses;
      CollectRecipients(type, p(1), p(0), p(2), addresses);
      m_context->QueueActionJob(jobs->MakeMailToAddressesJob(addresses, kSchedulerName, p(3), 0));
      break;
    }
    case TAlarmAction::kSendSms: {
      TPtrArray<TString> numbers;
      CollectRecipients(type, p(1), p(0), p(2), numbers);
      m_context->QueueActionJob(jobs->MakeSmsToNumbersJob(numbers, p(3), 0));
      break;
    }
    case TAlarmAction::kPageGate: {
      TPtrArray<TString> ids;
      CollectRecipients(type, p(1), p(0), p(2), ids);
      m_context->QueueActionJob(jobs->MakePageGateToRecipientsJob(
          ids, m_context->GetProgramSettings().GetPageGateHost(), p(3), 0));
      break;
    }
    case TAlarmAction::kWindowsCommand: {
      // Split as the alarm road splits its commands: each argument stays one, no shell.
      TPtrArray<TString> arguments;
      SplitCommandArguments(p(1), arguments);
      m_context->QueueActionJob(jobs->MakeWindowsCommandJob(p(0), arguments, 0));
      break;
    }
    case TAlarmAction::kRemoteCommand:
      m_context->QueueActionJob(jobs->MakeRemoteCommandJob(p(0), p(1), Number(event, 2), p(3), p(4),
                                                           Number(event, 5) != 0, 0));
      break;
    case TAlarmAction::kClearEventLog:
      m_context->QueueActionJob(jobs->MakeClearEventLogJob(p(1), p(0), TString(), 0));
      break;
    case TAlarmAction::kNetSend:
      m_context->QueueActionJob(jobs->MakeNetSendJob(p(1), p(0), p(2), 0));
      break;
    case TAlarmAction::kWakeOnLan:
      m_context->QueueActionJob(
          jobs->MakeWakeOnLanJob(p(0), kSchedulerName, Number(event, 2), Number(event, 1), 0));
      break;
    case TAlarmAction::kHttpRequest:
      m_context->QueueActionJob(jobs->MakeHttpJob(p(0), Number(event, 4) != 0,
                                                  Number(event, 2) == 1 ? 1 : 2, p(3), p(5), p(6),
                                                  Port(event, 1), p(7), Port(event, 8)));
      break;
    default:  // the service types
      m_context->QueueActionJob(jobs->MakeServiceControlJob(type, p(1), p(0), 0));
      break;
  }
}

void TScheduler::StartQueuedReport() {
  if (m_reportQueue.GetCount() == 0) return;
  // A scheduled run still going keeps the queue waiting, so the reports run one after another.
  if (m_context->IsReportRunning(TReportRunSettings::kSystemRequester)) return;
  const TReportRunRequest& request = m_reportQueue.GetAt(0);
  TReportRunSettings settings;
  settings.users = request.recipients;
  settings.requester = TReportRunSettings::kSystemRequester;
  settings.exportData = false;
  settings.separator = ';';
  settings.copyFolder = request.outputDirectory;
  settings.ftpHost = request.ftpHost;
  settings.ftpUser = request.ftpUser;
  settings.ftpPassword = request.ftpPassword;
  settings.ftpPort = request.ftpPort;
  try {
    m_context->GenerateReport(request.reportId, settings);
  } catch (...) {
    // A start that fails costs only this request, but it is not lost without a word.
    LogCaughtException("a scheduled report's start",
                       [this](const TString& line) { m_context->LogSystemMessage(line, 0); });
  }
  m_reportQueue.RemoveAt(0);
}

void TScheduler::RemoveExpiredSchedules(const TTime& now) {
  int i = 0;
  while (i < m_schedules.GetCount()) {
    const TSchedule& schedule = *m_schedules.GetAt(i);
    if ((schedule.GetFlags() & TSchedule::kFlagDeleteExpired) != 0 && schedule.IsExpired(now)) {
      m_schedules.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void TScheduler::SwitchMaintenance(const TPtrArray<TRefPtr<TTavrixObject>>& objects,
                                   const TTime& now) {
  std::vector<TTavrixObject*> before;
  for (const TRefPtr<TTavrixObject>& object : objects) {
    if (object->IsInMaintenance()) before.push_back(object.Get());
  }
  // The ids the windows in force hold, window by window, in each window's order.
  std::vector<std::uint32_t> wanted;
  int i = 0;
  while (i < m_windows.GetCount()) {
    const TMaintenance& window = *m_windows.GetAt(i);
    if ((window.GetFlags() & TMaintenance::kFlagDeleteExpired) != 0 && window.IsExpired(now)) {
      m_windows.RemoveAt(i);
      continue;
    }
    ++i;
    if (!IsMaintenanceActive(window, now)) continue;
    for (const std::uint32_t id : window.GetObjects()) wanted.push_back(id);
  }
  // One walk over the objects finds the first object of each wanted id.
  std::unordered_map<std::uint32_t, TTavrixObject*> byId;
  if (!wanted.empty()) {
    byId.reserve(wanted.size());
    for (const std::uint32_t id : wanted) byId.emplace(id, nullptr);
    for (const TRefPtr<TTavrixObject>& object : objects) {
      const auto found = byId.find(object->GetId());
      if (found != byId.end() && found->second == nullptr) found->second = object.Get();
    }
  }
  std::unordered_set<std::uint32_t> held;
  for (const std::uint32_t id : wanted) {
    TTavrixObject* object = byId[id];
    // Ids of objects that no longer exist are ignored.
    if (object == nullptr) continue;
    if (!object->IsInMaintenance()) object->EnterMaintenance();
    object->SetInMaintenance(true);
    held.insert(id);
  }
  for (TTavrixObject* object : before) {
    if (held.count(object->GetId()) != 0) continue;
    object->SetInMaintenance(false);
    object->ExitMaintenance();
  }
}

}  // namespace ov
