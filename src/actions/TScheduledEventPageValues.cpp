// The values and texts the schedule pages show of a scheduled event.
#include <string>

#include "actions/DecimalText.h"
#include "actions/TScheduledEvent.h"
#include "core/IOperatorModule.h"
#include "core/IReportModule.h"
#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "model/TAlarmAction.h"

namespace ov {

namespace {

constexpr const char* kLineBreak = "<br>&nbsp;";
constexpr size_t kSummaryBytes = 60;
constexpr size_t kHoursBytes = 40;

TString DateText(const TTime& time) {
  return TString::Formatted("%04d-%02d-%02d", time.GetYear() + 1900, time.GetMonth() + 1,
                            time.GetDay());
}
TString DateMinuteText(const TTime& time) {
  return TString::Formatted("%04d-%02d-%02d %02d:%02d", time.GetYear() + 1900,
                            time.GetMonth() + 1, time.GetDay(), time.GetHour(),
                            time.GetMinute());
}
TString Number(std::uint32_t value) { return TString::Formatted("%d", static_cast<int>(value)); }

// The stored comma list without empty items at the front and without a trailing comma; an
// empty item between two others stays.
std::string Rejoin(const TString& text) {
  std::string out;
  const std::string stored = text.Str();
  size_t start = 0;
  for (;;) {
    const size_t comma = stored.find(',', start);
    const std::string item = stored.substr(start, comma == std::string::npos ? std::string::npos
                                                                             : comma - start);
    if (comma == std::string::npos) {
      if (!item.empty()) {
        if (!out.empty()) out += ',';
        out += item;
      }
      return out;
    }
    if (!out.empty()) out += ',';
    out += item;
    start = comma + 1;
  }
}

// A text cut to `bytes` at a character boundary, followed by "...", when it is longer.
std::string Shortened(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  return CutUtf8(text, bytes) + "...";
}

}  // namespace

bool TScheduledEvent::IsPasswordParam(std::uint32_t actionType, int index) {
  return (actionType == 4 && index == 4) || (actionType == 19 && index == 6) ||
         (actionType == 18 && index == 8);
}

TString TScheduledEvent::GetShownParam(int index) const {
  if (IsPasswordParam(m_actionType, index) && !m_params[index].IsEmpty()) {
    return TString(kHiddenPassword);
  }
  return m_params[index];
}

void TScheduledEvent::SetPostedParam(int index, const TString& text) {
  if (IsPasswordParam(m_actionType, index) && text == kHiddenPassword) return;
  m_params[index] = text;
}

TString TScheduledEvent::GetStartDateString() const {
  return m_activeFrom.GetValue() != 0 ? DateText(m_activeFrom) : TString();
}
TString TScheduledEvent::GetEndDateString() const {
  return m_activeTo.GetValue() != 0 ? DateText(m_activeTo) : TString();
}
TString TScheduledEvent::GetStartTimeString() const {
  if (m_activeFrom.GetValue() == 0) return TString();
  return TString::Formatted("%02d:%02d", m_activeFrom.GetHour(), m_activeFrom.GetMinute());
}
TString TScheduledEvent::GetEndTimeString() const {
  if (m_activeTo.GetValue() == 0) return TString();
  return TString::Formatted("%02d:%02d", m_activeTo.GetHour(), m_activeTo.GetMinute());
}
TString TScheduledEvent::GetLastRunString() const {
  return m_lastRun.GetValue() != 0 ? DateMinuteText(m_lastRun) : TString();
}

TString TScheduledEvent::RecipientText(TString text, int groupParam, int operatorParam,
                                       int extraParam, IOperatorModule* operators) const {
  TString error;
  if (!m_params[groupParam].IsEmpty() && operators != nullptr) {
    TNameValueList group;
    if (operators->GetGroup(ReadDecimal(m_params[groupParam].View()), group, error)) {
      text += " group " + group.GetText("groupname");
    }
  }
  if (!m_params[operatorParam].IsEmpty() && operators != nullptr) {
    TNameValueList op;
    if (operators->GetOperator(ReadDecimal(m_params[operatorParam].View()), op, error)) {
      if (!text.IsEmpty()) text += ",";
      text += " operator " + op.GetText("username");
    }
  }
  if (!m_params[extraParam].IsEmpty()) {
    if (!text.IsEmpty()) text += ",";
    text += m_params[extraParam];
  }
  return text;
}

TString TScheduledEvent::GetSummary(IOperatorModule* operators, IReportModule* reports) const {
  TString text = ActionTypeName(m_actionType);
  const TString* p = m_params;
  switch (m_actionType) {
    case 1:
    case 2:
    case 11:
      text += " to " + RecipientText(TString(), 0, 1, 2, operators);
      break;
    case 3:
    case 4:
      text += " " + p[0];
      break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 15:
      text += " " + p[0] + " on host " + p[1];
      break;
    case 12:
      text += "(" + p[1] + ") " + " on ";
      text += p[0].IsEmpty() ? TString(" agent host machine") : p[0];
      break;
    case 13:
      text += " to ";
      if (!p[0].IsEmpty()) text += " user " + p[0];
      if (!p[1].IsEmpty()) text += " at host " + p[1];
      break;
    case 14:
      text += " on MAC " + p[0];
      break;
    case 18: {
      text += ", send to ";
      TNameValueList report;
      TString error;
      TString recipients;
      if (!p[0].IsEmpty() && reports != nullptr &&
          reports->GetReport(ReadDecimal(p[0].View()), report, error)) {
        recipients = " " + report.GetText("report_name");
      }
      text += RecipientText(recipients, 1, 2, 3, operators);
      break;
    }
    case 21:
      if (!p[0].IsEmpty()) text += p[0] == "1" ? " last week." : " last month.";
      break;
    default:
      break;
  }
  return TString(Shortened(text.Str(), kSummaryBytes));
}

TString TScheduledEvent::GetTimingString() const {
  if ((m_flags & kFlagRecurring) == 0) return DateMinuteText(m_activeFrom);
  TString text;
  const auto part = [&text](const TString& piece) {
    if (!text.IsEmpty()) text += kLineBreak;
    text += piece;
  };
  if ((m_flags & kFlagFirstDay) != 0) {
    TString active = "Active from " + DateText(m_activeFrom);
    if ((m_flags & kFlagLastDay) != 0) active += " to " + DateText(m_activeTo);
    part(active);
  }
  if (m_dayFlags != 0) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    TString days = "Every ";
    bool first = true;
    for (int day = 0; day < 7; ++day) {
      if ((m_dayFlags & (1u << day)) == 0) continue;
      if (!first) days += ",";
      days += kDays[day];
      first = false;
    }
    part(days + " ");
  }
  if ((m_flags & kFlagLastDayOfMonth) != 0) part(TString("Last day in month "));
  if (!m_daysOfMonth.IsEmpty()) part("On day(s) " + HtmlEscape(Rejoin(m_daysOfMonth)));
  if (m_dayFlags == 0 && (m_flags & kFlagLastDayOfMonth) == 0 && m_daysOfMonth.IsEmpty()) {
    part(TString("Every day "));
  }
  if (!m_hours.IsEmpty()) {
    part("At hour(s) " + HtmlEscape(Shortened(Rejoin(m_hours), kHoursBytes)));
  }
  return text;
}

void TScheduledEvent::FillTemplateValues(TNameValueList& values, IOperatorModule* operators,
                                         IReportModule* reports) const {
  values.AddPair("id", Number(m_id));
  values.AddPair("description", m_description);
  values.AddPair("type", Number(m_actionType));
  values.AddPair("typestring", GetSummary(operators, reports));
  values.AddPair("activationhours", m_hours);
  values.AddPair("activationdays", m_daysOfMonth);
  values.AddPair("activestring", GetTimingString());
  values.AddPair("activestartstring", GetStartDateString());
  values.AddPair("activestopstring", GetEndDateString());
  values.AddPair("activestarttime", GetStartTimeString());
  values.AddPair("activestoptime", GetEndTimeString());
  values.AddPair("lastranstring", GetLastRunString());
  values.AddPair("dayflags", Number(m_dayFlags));
  values.AddPair("flags", Number(m_flags));
  for (int i = 0; i < kParamCount; ++i) {
    values.AddPair(TString::Formatted("param%d", i), GetShownParam(i));
  }
}

}  // namespace ov
