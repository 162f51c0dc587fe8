#include "actions/TScheduler.h"

#include <chrono>

#include "actions/DecimalText.h"
#include "actions/RecordLists.h"
#include "actions/TScheduleRule.h"
#include "core/IActionContext.h"
#include "core/TTavrixObject.h"
#include "foundation/TDataFile.h"

namespace ov {

TTime TScheduler::Now() const {
  if (m_context == nullptr) return TTime();
  return TTime(m_context->GetClock().SystemSeconds());
}

// ---- Records ----

void TScheduler::LoadSchedule(TDataFile& file) {
  TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
  schedule->Load(file);
  AddSchedule(schedule);
}

void TScheduler::LoadEvent(TDataFile& file) {
  TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(Now());
  event->Load(file);
  AddEvent(event);
}

void TScheduler::LoadMaintenance(TDataFile& file) {
  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(Now());
  window->Load(file);
  AddMaintenance(window);
}

bool TScheduler::Save(TDataFile& file) {
  return SaveEach(file, m_schedules) && SaveEach(file, m_events) && SaveEach(file, m_windows);
}

std::uint32_t TScheduler::GetEventActionType(int index) const {
  return m_events.GetAt(index)->GetActionType();
}

TString TScheduler::GetEventParam(int index, int param) const {
  if (param < 0 || param >= TScheduledEvent::kParamCount) return TString();
  return m_events.GetAt(index)->GetParam(param);
}

TSchedule* TScheduler::FindSchedule(std::uint32_t id) const {
  const int index = IndexOfId(m_schedules, id);
  return index >= 0 ? m_schedules.GetAt(index).Get() : nullptr;
}

TScheduledEvent* TScheduler::FindEvent(std::uint32_t id) const {
  const int index = IndexOfId(m_events, id);
  return index >= 0 ? m_events.GetAt(index).Get() : nullptr;
}

TMaintenance* TScheduler::FindMaintenance(std::uint32_t id) const {
  const int index = IndexOfId(m_windows, id);
  return index >= 0 ? m_windows.GetAt(index).Get() : nullptr;
}

void TScheduler::RemoveSchedule(std::uint32_t id) { RemoveFirstWithId(m_schedules, id); }
void TScheduler::RemoveEvent(std::uint32_t id) { RemoveFirstWithId(m_events, id); }
void TScheduler::RemoveMaintenance(std::uint32_t id) { RemoveFirstWithId(m_windows, id); }

TSchedule* TScheduler::CopySchedule(const TSchedule& source) {
  TRefPtr<TSchedule> copy = MakeRef<TSchedule>();
  copy->CopyFrom(source);
  copy->SetName(TString::Formatted("Copy of %s", source.GetName().CStr()));
  AddSchedule(copy);
  return copy.Get();
}

// ---- Clean-ups of deleted references ----

void TScheduler::ValidateReferences() {
  if (m_context == nullptr) return;
  TPtrArray<std::uint32_t> objectIds;
  m_context->GetObjectIds(objectIds);
  RemoveDeletedObjects(objectIds);
  TPtrArray<std::uint32_t> operatorIds;
  m_context->GetOperatorIds(operatorIds);
  TPtrArray<std::uint32_t> groupIds;
  m_context->GetOperatorGroupIds(groupIds);
  RemoveDeletedOperators(operatorIds);
  for (const TRefPtr<TScheduledEvent>& event : m_events) {
    event->RemoveInvalidReferences(operatorIds, groupIds);
  }
}

void TScheduler::RemoveDeletedObjects(const TPtrArray<std::uint32_t>& validObjectIds) {
  for (const TRefPtr<TMaintenance>& window : m_windows) window->RemoveMissingObjects(validObjectIds);
}

void TScheduler::RemoveDeletedOperators(const TPtrArray<std::uint32_t>& validOperatorIds) {
  for (const TRefPtr<TSchedule>& schedule : m_schedules) {
    schedule->RemoveInvalidOperators(validOperatorIds);
  }
}

void TScheduler::RemoveGroupFromEvents(std::uint32_t groupId) {
  for (const TRefPtr<TScheduledEvent>& event : m_events) event->RemoveGroup(groupId);
}

void TScheduler::RemoveOperatorFromEvents(std::uint32_t operatorId) {
  for (const TRefPtr<TScheduledEvent>& event : m_events) event->RemoveOperator(operatorId);
}

void TScheduler::QueueReportRun(std::uint32_t reportId, const TPtrArray<TString>& recipients,
                                const TString& outputDirectory, const TString& ftpHost,
                                const TString& ftpUser, const TString& ftpPassword,
                                std::uint16_t ftpPort) {
  if (reportId == 0) return;
  TReportRunRequest request;
  request.reportId = reportId;
  request.recipients = recipients;
  request.outputDirectory = outputDirectory;
  request.ftpHost = ftpHost;
  request.ftpUser = ftpUser;
  request.ftpPassword = ftpPassword;
  request.ftpPort = ftpPort;
  m_reportQueue.Add(std::move(request));
}

// ---- Look-ups ----

bool TScheduler::IsObjectInMaintenance(const TTavrixObject& object) const {
  return object.IsInMaintenance();
}

bool TScheduler::IsOperatorOnDuty(std::uint32_t operatorId) const {
  return IsOperatorOnDuty(operatorId, Now());
}

bool TScheduler::IsOperatorOnDuty(std::uint32_t operatorId, const TTime& now) const {
  for (const TRefPtr<TSchedule>& schedule : m_schedules) {
    if (!schedule->IsInActivePeriod(now)) continue;
    // Summed here rather than by GetBlockOffset(0): a block loaded without an id has id 0.
    std::int64_t cycle = 0;
    for (int i = 0; i < schedule->GetBlockCount(); ++i) cycle += schedule->GetBlockAt(i)->GetLength();
    std::int64_t offset = 0;
    for (int i = 0; i < schedule->GetBlockCount(); ++i) {
      const TRefPtr<TScheduleBlock> block = schedule->GetBlockAt(i);
      const bool covers = block->IsActiveNow(now, schedule->GetActiveFrom(),
                                             schedule->IsRepeating(), offset, cycle, nullptr);
      offset += block->GetLength();
      if (!covers) continue;
      for (int r = 0; r < block->GetRuleCount(); ++r) {
        const TRefPtr<TScheduleRule> rule = block->GetRuleAt(r);
        if (rule->HasOperator(operatorId) && IsRuleActiveNow(*rule, now)) return true;
      }
    }
  }
  return false;
}

// ---- Calendar tests ----

bool TScheduler::IsWeekdayInFlags(std::uint32_t flags, const TTime& now) {
  return (flags & (1u << now.GetDayOfWeek())) != 0;
}

bool TScheduler::IsDayInList(int day, const TString& list) {
  const std::string_view text = list.View();
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    if (ReadDecimal(text.substr(begin, end - begin)) == static_cast<std::uint32_t>(day)) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

bool TScheduler::IsTimeInList(int hour, int minute, const TString& list) {
  const std::string_view text = list.View();
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(begin, end - begin);
    const std::size_t colon = item.find(':');
    if (colon != std::string_view::npos &&
        ReadDecimal(item.substr(0, colon)) == static_cast<std::uint32_t>(hour) &&
        ReadDecimal(item.substr(colon + 1)) == static_cast<std::uint32_t>(minute)) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

bool TScheduler::IsEveryNthDay(const TTime& start, const TString& interval, const TTime& now) {
  // An interval that reads as 0 would divide by zero; such a window is never in force.
  const std::uint32_t n = ReadDecimal(interval.View());
  if (n == 0) return false;
  const std::int64_t days = now.GetLocalDayNumber() - start.GetLocalDayNumber();
  return days >= 0 && days % n == 0;
}

bool TScheduler::IsRuleActiveNow(const TScheduleRule& rule, const TTime& now) {
  if ((rule.GetFlags() & TScheduleRule::kFlagTimeWindow) == 0) {
    return IsWeekdayInFlags(rule.GetDayFlags(), now);
  }
  const int open = rule.GetTimeFrom().GetHour() * 3600 + rule.GetTimeFrom().GetMinute() * 60;
  const int close = rule.GetTimeTo().GetHour() * 3600 + rule.GetTimeTo().GetMinute() * 60 + 59;
  const int second = now.GetHour() * 3600 + now.GetMinute() * 60 + now.GetSecond();
  if (open <= close) {
    return second >= open && second <= close && IsWeekdayInFlags(rule.GetDayFlags(), now);
  }
  // A night shift (22:00-06:00) is two spans, each judged on the weekday the shift began, as
  // a maintenance window over midnight is: from its start to midnight on a flagged day, and
  // from midnight to its end on the day after one.
  if (second >= open) return IsWeekdayInFlags(rule.GetDayFlags(), now);
  if (second > close) return false;
  const int yesterday = (now.GetDayOfWeek() + 6) % 7;
  return (rule.GetDayFlags() & (1u << yesterday)) != 0;
}

void TScheduler::GetUptimePeriod(std::uint32_t kind, const TTime& now, TTime* start, TTime* end) {
  if (kind == 1) {
    const int weekday = now.GetDayOfWeek();
    const std::int64_t monday = now.GetLocalDayNumber() - (weekday == 0 ? 6 : weekday - 1);
    *start = TTime::FromLocalDay(monday - 7, 0, 0, 0);
    *end = TTime::FromLocalDay(monday - 1, 23, 59, 59);
    return;
  }
  int year = now.GetYear() + 1900;
  int month = now.GetMonth();  // the previous month, 1-12 (0 = December of the year before)
  if (month == 0) {
    month = 12;
    --year;
  }
  TTime first(0);
  TTime last(0);
  first.SetDateTime(year, month, 1, 0, 0, 0);
  last.SetDateTime(year, month, DaysInMonth(year, month), 23, 59, 59);
  *start = first;
  *end = last;
}

}  // namespace ov
