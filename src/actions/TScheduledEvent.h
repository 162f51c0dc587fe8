// TScheduledEvent: one action run at set times without an alarm, either once at a date and
// minute or recurring on chosen days, with its action type and ten text parameters. Shared by
// reference from the scheduler container; no lock of its own: callers hold the manager's
// scheduler lock. Every "now" is the caller's clock.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class IOperatorModule;
class IReportModule;
class TDataFile;
class TNameValueList;

class TScheduledEvent : public TRefCounted {
 public:
  // Flag values.
  static constexpr std::uint32_t kFlagLastDayOfMonth = 1;
  static constexpr std::uint32_t kFlagRecurring = 2;
  static constexpr std::uint32_t kFlagFirstDay = 4;
  // Read only together with kFlagFirstDay.
  static constexpr std::uint32_t kFlagLastDay = 8;
  static constexpr std::uint32_t kFlagDeleteInactive = 16;
  // Never used: the loader clears it.
  static constexpr std::uint32_t kFlagUnused = 32;
  static constexpr int kParamCount = 10;
  // The operator-group and operator parameters of the mail, SMS and PageGate events.
  static constexpr int kGroupParam = 0;
  static constexpr int kOperatorParam = 1;

  // The template value that is markup made here on purpose (the timing text, every stored
  // text inside escaped); a page makes it a markup variable and every other value a plain one.
  static constexpr const char* kMarkupValues[1] = {"activestring"};
  // What the pages show in place of a stored password, and what a posted form sends back
  // when the operator left it alone.
  static constexpr const char* kHiddenPassword = "******";

  // The active-from and active-to times start as `created`, the caller's now.
  explicit TScheduledEvent(const TTime& created);

  // The file stands on the event's EVENT_START entry. A loaded id raises the id counter; an
  // event stored without one takes a new id from it.
  void Load(TDataFile& file);
  // Writes the EVENT_START entry and every key; always true (file errors throw).
  bool Save(TDataFile& file) const;

  // REQUIRES: 0 <= index < kParamCount.
  TString GetParam(int index) const { return m_params[index]; }
  void SetParam(int index, const TString& text) { m_params[index] = text; }

  // Whether parameter `index` of an event of this action type holds a password.
  static bool IsPasswordParam(std::uint32_t actionType, int index);
  // The parameter as a page shows it: a stored password as kHiddenPassword.
  TString GetShownParam(int index) const;
  // A posted parameter: kHiddenPassword in a password parameter keeps the stored password.
  void SetPostedParam(int index, const TString& text);

  // The values of the event list and editor, in order (id, description, type, typestring,
  // the hours and days texts, activestring (markup), the dates and times, lastranstring,
  // dayflags, flags, param0 ... param9). The look-ups go through the modules (either may be
  // null: its part of the summary is left out).
  void FillTemplateValues(TNameValueList& values, IOperatorModule* operators,
                          IReportModule* reports) const;
  // What the event does: the action's name and its target, plain text, at most 60 bytes
  // (longer texts are cut at a character boundary and end in "...").
  TString GetSummary(IOperatorModule* operators, IReportModule* reports) const;
  // When it runs: markup, every stored text in it escaped.
  TString GetTimingString() const;
  // "YYYY-MM-DD hh:mm" of the last run, empty before the first.
  TString GetLastRunString() const;
  // "YYYY-MM-DD" and "hh:mm" of the active-from and active-to times, empty when 0.
  TString GetStartDateString() const;
  TString GetEndDateString() const;
  TString GetStartTimeString() const;
  TString GetEndTimeString() const;

  // One-shot: until it has run. Recurring without a first day: always. Recurring with one:
  // from the first day at 00:00:00 and, with a last day, up to it at 23:59:59.
  bool IsActive(const TTime& now) const;

  // The clean-up of the mail, SMS and PageGate events' references: the parameter that names
  // the deleted operator or group (read as a decimal number) becomes empty.
  void RemoveOperator(std::uint32_t operatorId);
  void RemoveGroup(std::uint32_t groupId);
  // Empties the operator and group parameters that name no id of the arrays.
  void RemoveInvalidReferences(const TPtrArray<std::uint32_t>& operatorIds,
                               const TPtrArray<std::uint32_t>& groupIds);

  std::uint32_t GetId() const { return m_id; }
  void SetId(std::uint32_t id) { m_id = id; }
  std::uint32_t GetActionType() const { return m_actionType; }
  void SetActionType(std::uint32_t type) { m_actionType = type; }
  const TString& GetDescription() const { return m_description; }
  void SetDescription(const TString& description) { m_description = description; }
  const TTime& GetActiveFrom() const { return m_activeFrom; }
  void SetActiveFrom(const TTime& time) { m_activeFrom = time; }
  const TTime& GetActiveTo() const { return m_activeTo; }
  void SetActiveTo(const TTime& time) { m_activeTo = time; }
  // 0: never run.
  const TTime& GetLastRun() const { return m_lastRun; }
  void SetLastRun(const TTime& time) { m_lastRun = time; }
  // Times of day, "8:00,12:30".
  const TString& GetHours() const { return m_hours; }
  void SetHours(const TString& hours) { m_hours = hours; }
  // Day numbers, "1,15".
  const TString& GetDaysOfMonth() const { return m_daysOfMonth; }
  void SetDaysOfMonth(const TString& days) { m_daysOfMonth = days; }
  // Weekdays: 1 Sunday, 2 Monday, 4 Tuesday ... 64 Saturday.
  std::uint32_t GetDayFlags() const { return m_dayFlags; }
  void SetDayFlags(std::uint32_t dayFlags) { m_dayFlags = dayFlags; }
  std::uint32_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint32_t flags) { m_flags = flags; }

 private:
  bool HasRecipientParams() const;
  // `text` followed by " group <name>", " operator <login>" and the extra recipients of the
  // three parameters, each after a "," when something stands before it.
  TString RecipientText(TString text, int groupParam, int operatorParam, int extraParam,
                        IOperatorModule* operators) const;

  std::uint32_t m_id = 0;
  std::uint32_t m_actionType = 0;
  TString m_description;
  TTime m_activeFrom;
  TTime m_activeTo;
  TTime m_lastRun{0};
  TString m_hours;
  TString m_daysOfMonth;
  std::uint32_t m_dayFlags = 0;
  std::uint32_t m_flags = 0;
  TString m_params[kParamCount];

  static const TDataFileField<TScheduledEvent> kFields[10];
};

}  // namespace ov
