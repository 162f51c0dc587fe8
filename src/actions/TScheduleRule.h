// TScheduleRule: one rule of a schedule block: the weekdays it applies on, an optional window
// of the time of day and the operators it puts on duty. Shared by reference inside its block;
// no lock of its own: callers hold the manager's scheduler lock.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class TDataFile;
class TNameValueList;

// Operator logins by id, as the schedule pages resolved them.
using TOperatorNames = std::unordered_map<std::uint32_t, TString>;

class TScheduleRule : public TRefCounted {
 public:
  // Flag value: the time window applies; without it the rule covers all hours of its days.
  static constexpr std::uint32_t kFlagTimeWindow = 1;

  TScheduleRule() = default;

  // The file stands on the rule's SCHED_BLOCKR entry; a loaded id raises the id counter.
  void Load(TDataFile& file);
  // Writes the SCHED_BLOCKR entry and its keys; always true (file errors throw).
  bool Save(TDataFile& file) const;

  // A new id from the id counter, then day flags, both times, flags and operators copied.
  void CopyFrom(const TScheduleRule& source);

  bool HasOperator(std::uint32_t operatorId) const;
  // Appends the id unless the rule already holds it.
  void AddOperator(std::uint32_t operatorId);
  void ClearOperators() { m_operators.DeleteData(); }
  // Drops every operator id that is not in `valid`, keeping the order of the others.
  void RemoveInvalidOperators(const TPtrArray<std::uint32_t>& valid);

  // The rule editor's values, in order: id, dayflags, flags, timestartstring,
  // timestopstring, and one child record holding "operatorid" per operator.
  void FillTemplateValues(TNameValueList& values) const;
  // The block editor's summary of the rule, numbered `number`: markup with its edit and
  // delete links, every operator login in it escaped. The logins come from `names`, which the
  // caller resolved before it took the scheduler lock (operators come first in the lock
  // order); an id the map lacks is left out, and a null map (the look-up failed) leaves the
  // operators line out.
  void Describe(TString& out, std::uint32_t scheduleId, std::uint32_t blockId, int number,
                const TOperatorNames* names) const;
  // "hh:mm" of the time, empty when the time is 0.
  TString GetTimeFromString() const;
  TString GetTimeToString() const;

  std::uint32_t GetId() const { return m_id; }
  void SetId(std::uint32_t id) { m_id = id; }
  // Weekdays: 1 Sunday, 2 Monday, 4 Tuesday ... 64 Saturday.
  std::uint32_t GetDayFlags() const { return m_dayFlags; }
  void SetDayFlags(std::uint32_t dayFlags) { m_dayFlags = dayFlags; }
  // Only the hour and minute of the two times count.
  const TTime& GetTimeFrom() const { return m_timeFrom; }
  void SetTimeFrom(const TTime& time) { m_timeFrom = time; }
  const TTime& GetTimeTo() const { return m_timeTo; }
  void SetTimeTo(const TTime& time) { m_timeTo = time; }
  std::uint32_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint32_t flags) { m_flags = flags; }
  const TPtrArray<std::uint32_t>& GetOperators() const { return m_operators; }
  int GetOperatorCount() const { return m_operators.GetCount(); }

 private:
  std::uint32_t m_id = 0;
  std::uint32_t m_dayFlags = 0;
  TTime m_timeFrom{0};
  TTime m_timeTo{0};
  std::uint32_t m_flags = 0;
  TPtrArray<std::uint32_t> m_operators;

  static const TDataFileField<TScheduleRule> kFields[5];
};

}  // namespace ov
