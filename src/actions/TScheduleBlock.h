// TScheduleBlock: a run of consecutive days in a schedule's cycle, with the rules that say who
// is on duty on them. Shared by reference inside its schedule; no lock of its own: callers
// hold the manager's scheduler lock.
#pragma once

#include <cstdint>

#include "actions/TScheduleRule.h"
#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TTime.h"

namespace ov {

class TDataFile;
class TNameValueList;

class TScheduleBlock : public TRefCounted {
 public:
  // The template value that is markup made here on purpose (the rules' summaries, every
  // stored text inside escaped); a page makes it a markup variable and every other value a
  // plain one.
  static constexpr const char* kMarkupValues[1] = {"description"};

  TScheduleBlock() = default;

  // The file stands on the block's SCHED_BLOCK entry; loaded ids raise the id counter. A
  // block stored without its length covers no day.
  void Load(TDataFile& file);
  // Writes the SCHED_BLOCK entry, its keys and its rules; false when a rule's save fails.
  bool Save(TDataFile& file) const;

  // A new id from the id counter, the same length, and a copy of every rule appended.
  void CopyFrom(const TScheduleBlock& source);

  void AddRule(const TRefPtr<TScheduleRule>& rule) { m_rules.Add(rule); }
  // Removes the first rule with the id; nothing happens when none has it.
  void RemoveRule(std::uint32_t ruleId);
  // REQUIRES: 0 <= index < GetRuleCount().
  TRefPtr<TScheduleRule> GetRuleAt(int index) const { return m_rules.GetAt(index); }
  int GetRuleCount() const { return m_rules.GetCount(); }

  // Whether the block covers `now`, for a schedule starting at `scheduleStart` (its date is
  // day 0), the block standing `offset` days into a cycle of `cycleLength` days. A repeating
  // schedule lays the cycle end to end for ever, a limited one lays it out once. The block's
  // start (in the current cycle) goes to *blockStart in every case but a repeating schedule
  // without a cycle, which has no active block.
  bool IsActiveNow(const TTime& now, const TTime& scheduleStart, bool repeating,
                   std::int64_t offset, std::int64_t cycleLength, TTime* blockStart) const;

  // The block's values for the schedule pages, in order: id, length, activenow, lengthstring,
  // description (markup), blockstart_string; the other arguments as for IsActiveNow.
  void FillTemplateValues(TNameValueList& values, std::uint32_t scheduleId,
                          const TTime& scheduleStart, bool repeating, std::int64_t offset,
                          std::int64_t cycleLength, const TTime& now,
                          const TOperatorNames* names) const;

  // Every rule drops the operator ids that are not in `valid`.
  void RemoveInvalidOperators(const TPtrArray<std::uint32_t>& valid);

  std::uint32_t GetId() const { return m_id; }
  void SetId(std::uint32_t id) { m_id = id; }
  // Days the block covers; 0 covers none.
  std::int32_t GetLength() const { return static_cast<std::int32_t>(m_length); }
  void SetLength(std::int32_t length) { m_length = static_cast<std::uint32_t>(length); }

 private:
  std::uint32_t m_id = 0;
  // Stored as its 32-bit pattern; read as a signed day count.
  std::uint32_t m_length = 0;
  TPtrArray<TRefPtr<TScheduleRule>> m_rules;

  static const TDataFileField<TScheduleBlock> kFields[2];
};

}  // namespace ov
