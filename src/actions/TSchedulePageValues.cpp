// The values and texts the schedule pages show of a schedule, its blocks and their rules.
#include "actions/TSchedule.h"
#include "actions/TScheduleBlock.h"
#include "actions/TScheduleRule.h"
#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

TString DateText(const TTime& time) {
  return TString::Formatted("%04d-%02d-%02d", time.GetYear() + 1900, time.GetMonth() + 1,
                            time.GetDay());
}
TString MinuteText(const TTime& time) {
  return TString::Formatted("%02d:%02d", time.GetHour(), time.GetMinute());
}
// A stored second count as a number: unsigned, so a date after 2038 shows as itself.
TString SecondsText(const TTime& time) {
  return TString::Formatted("%lld", static_cast<long long>(time.GetValue()));
}
// "Mon, 08 Jan", in English whatever the process's locale.
TString BlockDateText(const TTime& time) {
  return TString::Formatted("%s, %02d %s", kDayNames[time.GetDayOfWeek()], time.GetDay(),
                            kMonthNames[time.GetMonth()]);
}
TString Number(std::uint32_t value) { return TString::Formatted("%d", static_cast<int>(value)); }

}  // namespace

// ---- TSchedule ----

TString TSchedule::GetTypeString() const {
  switch (m_type) {
    case kTypeOperators:
      return TString("Operator schedule");
    case kTypeServiceDowntime:
      return TString("Service downtime");
    case kTypeEvents:
      return TString("Event schedule");
    default:
      return TString();
  }
}

TString TSchedule::GetStartDateString() const { return DateText(m_activeFrom); }
TString TSchedule::GetStartTimeString() const { return MinuteText(m_activeFrom); }
TString TSchedule::GetEndDateString() const {
  return m_activeTo.GetValue() != 0 ? DateText(m_activeTo) : TString();
}
TString TSchedule::GetEndTimeString() const {
  return m_activeTo.GetValue() != 0 ? MinuteText(m_activeTo) : TString();
}

TString TSchedule::GetActiveString() const {
  TString text = GetStartDateString() + " -- ";
  if ((m_flags & kFlagEndDate) != 0 && m_activeTo.GetValue() != 0) text += GetEndDateString();
  return text;
}

void TSchedule::FillTemplateValues(TNameValueList& values, const TTime& now) const {
  values.AddPair("flags", Number(m_flags));
  values.AddPair("name", m_name);
  values.AddPair("id", Number(m_id));
  values.AddPair("description", m_description);
  values.AddPair("type", Number(m_type));
  values.AddPair("typestring", GetTypeString());
  values.AddPair("activenow", IsInActivePeriod(now) ? 1 : 0);
  values.AddPair("activestring", GetActiveString());
  values.AddPair("activestart", SecondsText(m_activeFrom));
  values.AddPair("activeend", SecondsText(m_activeTo));
  values.AddPair("activestartstring", GetStartDateString());
  values.AddPair("activeendstring", GetEndDateString());
  values.AddPair("activestarttimestring", GetStartTimeString());
  values.AddPair("activeendtimestring", GetEndTimeString());
}

void TSchedule::FillTemplateValuesWithBlocks(TNameValueList& values, const TTime& now,
                                             const TOperatorNames* names) const {
  FillTemplateValues(values, now);
  const std::int64_t cycle = GetBlockOffset(0);
  std::int64_t offset = 0;
  for (const TRefPtr<TScheduleBlock>& block : m_blocks) {
    TNameValueList blockValues;
    block->FillTemplateValues(blockValues, m_id, m_activeFrom, IsRepeating(), offset, cycle, now,
                              names);
    TPropertyRecord record;
    record.AddPairs(blockValues);
    values.GetRecords().AddTail(record);
    offset += block->GetLength();
  }
}

// ---- TScheduleBlock ----

void TScheduleBlock::FillTemplateValues(TNameValueList& values, std::uint32_t scheduleId,
                                        const TTime& scheduleStart, bool repeating,
                                        std::int64_t offset, std::int64_t cycleLength,
                                        const TTime& now, const TOperatorNames* names) const {
  // A repeating schedule without a cycle has no current block: its start shows where the
  // block would begin in the first cycle.
  TTime blockStart = TTime::FromLocalDay(scheduleStart.GetLocalDayNumber() + offset, 0, 0, 0);
  const bool active = IsActiveNow(now, scheduleStart, repeating, offset, cycleLength, &blockStart);
  const std::int32_t length = GetLength();

  values.AddPair("id", Number(m_id));
  values.AddPair("length", TString::Formatted("%d", length));
  values.AddPair("activenow", active ? 1 : 0);
  if (length == 0) {
    values.AddPair("lengthstring", TString("End of block"));
  } else if (length == 1) {
    values.AddPair("lengthstring", TString("1 day"));
  } else {
    values.AddPair("lengthstring", TString::Formatted("%d days", length));
  }
  TString description;
  for (int i = 0; i < m_rules.GetCount(); ++i) {
    TString rule;
    m_rules.GetAt(i)->Describe(rule, scheduleId, m_id, i + 1, names);
    description += rule;
  }
  values.AddPair("description", description);
  TString dates = BlockDateText(blockStart);
  if (length > 1) {
    const TTime last =
        TTime::FromLocalDay(blockStart.GetLocalDayNumber() + length - 1, 0, 0, 0);
    dates += " - " + BlockDateText(last);
  }
  values.AddPair("blockstart_string", dates);
}

// ---- TScheduleRule ----

TString TScheduleRule::GetTimeFromString() const {
  return m_timeFrom.GetValue() != 0 ? MinuteText(m_timeFrom) : TString();
}
TString TScheduleRule::GetTimeToString() const {
  return m_timeTo.GetValue() != 0 ? MinuteText(m_timeTo) : TString();
}

void TScheduleRule::FillTemplateValues(TNameValueList& values) const {
  values.AddPair("id", Number(m_id));
  values.AddPair("dayflags", Number(m_dayFlags));
  values.AddPair("flags", Number(m_flags));
  for (const std::uint32_t id : m_operators) {
    TPropertyRecord record;
    record.AddValue("operatorid", Number(id));
    values.GetRecords().AddTail(record);
  }
  values.AddPair("timestartstring", GetTimeFromString());
  values.AddPair("timestopstring", GetTimeToString());
}

void TScheduleRule::Describe(TString& out, std::uint32_t scheduleId, std::uint32_t blockId,
                             int number, const TOperatorNames* names) const {
  TString days;
  for (int day = 0; day < 7; ++day) {
    if ((m_dayFlags & (1u << day)) == 0) continue;
    if (!days.IsEmpty()) days += ",";
    days += kDayNames[day];
  }
  TString hours("Hours: All hours");
  if ((m_flags & kFlagTimeWindow) != 0) {
    hours = TString::Formatted("Hours: %02d:%02d to %02d:%02d", m_timeFrom.GetHour(),
                               m_timeFrom.GetMinute(), m_timeTo.GetHour(), m_timeTo.GetMinute());
  }
  TString operatorLine;
  if (names != nullptr) {
    operatorLine = "Operator(s): ";
    bool first = true;
    for (const std::uint32_t id : m_operators) {
      const auto found = names->find(id);
      if (found == names->end()) continue;
      if (!first) operatorLine += ",";
      first = false;
      operatorLine += HtmlEscape(found->second.View());
    }
  }
  const int ids[3] = {static_cast<int>(scheduleId), static_cast<int>(blockId),
                      static_cast<int>(m_id)};
  const TString links = TString::Formatted(
      "<img src=\"img/pil_menu.gif\" width=6 height=8 border=0>"
      "<a title=\"Edit rule\" "
      "href=\"settings.schedule_editrule.xsi?scheduleid=%d&blockid=%d&ruleid=%d\">Edit rule</a>"
      "&nbsp;&nbsp;"
      "<img src=\"img/pil_menu.gif\" width=6 height=8 border=0>"
      "<a title=\"Delete rule\" "
      "href=\"settings.schedule_deleterule.xsi?scheduleid=%d&blockid=%d&ruleid=%d\">"
      "Delete rule</a>",
      ids[0], ids[1], ids[2], ids[0], ids[1], ids[2]);
  out = TString::Formatted("<b>#%d</b>&nbsp;%s<br>", number, links.CStr());
  out += "Days: " + days + "<br>" + hours + "<br>";
  if (!operatorLine.IsEmpty()) out += operatorLine + "<br>";
  out += "<hr>";
}

}  // namespace ov
