// TSchedule: who is on duty when. An active period from a start date (day 0 of the cycle) to
// an optional end date, and an ordered cycle of blocks: repeated for ever without an end date,
// laid out once with one. Shared by reference from the scheduler container; no lock of its
// own: callers hold the manager's scheduler lock. Every "now" is the caller's clock.
#pragma once

#include <cstdint>

#include "actions/TScheduleBlock.h"
#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class TDataFile;
class TNameValueList;

class TSchedule : public TRefCounted {
 public:
  // Flag values. Only kFlagEndDate and kFlagDeleteExpired change behaviour; the others record
  // what the settings form held.
  static constexpr std::uint32_t kFlagStartDate = 1;
  static constexpr std::uint32_t kFlagStartTime = 2;
  static constexpr std::uint32_t kFlagEndDate = 4;
  static constexpr std::uint32_t kFlagEndTime = 8;
  static constexpr std::uint32_t kFlagDeleteExpired = 16;
  // Types; only the type text depends on them.
  static constexpr std::uint32_t kTypeOperators = 1;
  static constexpr std::uint32_t kTypeServiceDowntime = 2;
  static constexpr std::uint32_t kTypeEvents = 3;

  TSchedule() = default;

  // The file stands on the schedule's SCHED_START entry; loaded ids raise the id counter.
  void Load(TDataFile& file);
  // Writes the SCHED_START entry, its keys and its blocks; false as soon as a block's save
  // fails, the rest of the schedule left unwritten.
  bool Save(TDataFile& file) const;

  // A new id from the id counter; flags, type, name, description and both times copied; a
  // copy of every block (new ids, same lengths, copied rules) appended after the own blocks.
  void CopyFrom(const TSchedule& source);

  void AddBlock(const TRefPtr<TScheduleBlock>& block) { m_blocks.Add(block); }
  // Removes the first block with the id, keeping the order of the others.
  void RemoveBlock(std::uint32_t blockId);
  TRefPtr<TScheduleBlock> FindBlock(std::uint32_t blockId) const;
  // REQUIRES: 0 <= index < GetBlockCount().
  TRefPtr<TScheduleBlock> GetBlockAt(int index) const { return m_blocks.GetAt(index); }
  int GetBlockCount() const { return m_blocks.GetCount(); }
  // Moves the first block with the id one place earlier (up) or later; nothing at the ends.
  void MoveBlock(std::uint32_t blockId, bool up);
  // The sum of the lengths of the blocks before the block with the id; for an id no block
  // has (0 by convention) the whole cycle's length.
  std::int32_t GetBlockOffset(std::uint32_t blockId) const;
  // With an end date, the days from the start date to the end date, both counted; else 0.
  std::int32_t GetPeriodDays() const;

  // From the start date at 00:00:00 and, with an end date, up to the end date at 23:59:59.
  bool IsInActivePeriod(const TTime& now) const;
  // With an end date, after the end date at 23:59:59; a schedule without one never expires.
  bool IsExpired(const TTime& now) const;
  // The first block of the cycle that covers `now` (its start in *blockStart), or null.
  TRefPtr<TScheduleBlock> GetActiveBlock(const TTime& now, TTime* blockStart) const;
  bool IsRepeating() const { return (m_flags & kFlagEndDate) == 0; }

  // The schedule list's values, in order (flags, name, id, description, type, typestring,
  // activenow, activestring, activestart, activeend and the four date and time texts).
  void FillTemplateValues(TNameValueList& values, const TTime& now) const;
  // The same, then one child record per block in cycle order with the block's values.
  void FillTemplateValuesWithBlocks(TNameValueList& values, const TTime& now,
                                    const TOperatorNames* names) const;
  // "Operator schedule", "Service downtime", "Event schedule", else empty.
  TString GetTypeString() const;
  // The start date, " -- " and, with an end date set, the end date.
  TString GetActiveString() const;
  // "YYYY-MM-DD" and "hh:mm" of the start, always.
  TString GetStartDateString() const;
  TString GetStartTimeString() const;
  // The same of the end, empty when the end time is 0.
  TString GetEndDateString() const;
  TString GetEndTimeString() const;

  // Every rule of every block drops the operator ids that are not in `valid`.
  void RemoveInvalidOperators(const TPtrArray<std::uint32_t>& valid);

  std::uint32_t GetId() const { return m_id; }
  void SetId(std::uint32_t id) { m_id = id; }
  std::uint32_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint32_t flags) { m_flags = flags; }
  std::uint32_t GetType() const { return m_type; }
  void SetType(std::uint32_t type) { m_type = type; }
  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  const TString& GetDescription() const { return m_description; }
  void SetDescription(const TString& description) { m_description = description; }
  const TTime& GetActiveFrom() const { return m_activeFrom; }
  void SetActiveFrom(const TTime& time) { m_activeFrom = time; }
  const TTime& GetActiveTo() const { return m_activeTo; }
  void SetActiveTo(const TTime& time) { m_activeTo = time; }

 private:
  std::uint32_t m_id = 0;
  std::uint32_t m_flags = 0;
  std::uint32_t m_type = kTypeOperators;
  TString m_name;
  TString m_description;
  TTime m_activeFrom{0};
  TTime m_activeTo{0};
  TPtrArray<TRefPtr<TScheduleBlock>> m_blocks;

  static const TDataFileField<TSchedule> kFields[7];
};

}  // namespace ov
