// TTaskList: a named list of tasks for the operators, with a time limit, two notification
// choices and a start time; lists with a start time are only kept, never shown. The item
// values and the IB value are carried through the settings unchanged. Shared by reference
// from the task manager; no lock of its own: callers hold the task manager's lock.
#pragma once

#include <cstdint>

#include "actions/TTask.h"
#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "foundation/TTime.h"

namespace ov {

class TDataFile;

class TTaskList : public TRefCounted {
 public:
  // Flag values: the two choices the settings pages store.
  static constexpr std::uint32_t kFlagNotifyFinished = 1;
  static constexpr std::uint32_t kFlagNotifyExpired = 2;
  static constexpr std::uint32_t kDefaultFlags = 7;
  static constexpr std::int32_t kDefaultLimitSeconds = 86400;

  // A new id from the id counter, not started, flags 7, a time limit one day after `created`
  // (the caller's now).
  explicit TTaskList(const TTime& created);

  // The file stands on the list's S_TASKLST or S_TASKLSTR entry; missing keys keep their
  // values, a loaded id raises the id counter.
  void Load(TDataFile& file);
  // Writes S_TASKLSTR when the list has a start time, else S_TASKLST, with its keys and
  // tasks; always true (file errors throw).
  bool Save(TDataFile& file) const;

  // True when every task is done; a list without tasks counts as done.
  bool IsCompleted() const;
  // "Completed" or "Open".
  TString GetStateText() const;
  bool IsStarted() const { return m_startTime.GetValue() != 0; }

  void AddTask(const TRefPtr<TTask>& task) { m_tasks.Add(task); }
  const TPtrArray<TRefPtr<TTask>>& GetTasks() const { return m_tasks; }
  const TPtrArray<std::uint32_t>& GetItems() const { return m_items; }

  std::uint32_t GetId() const { return m_id; }
  const TString& GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  std::int32_t GetTimeLimit() const { return static_cast<std::int32_t>(m_timeLimit); }
  void SetTimeLimit(std::int32_t limit) { m_timeLimit = static_cast<std::uint32_t>(limit); }
  std::uint32_t GetFlags() const { return m_flags; }
  void SetFlags(std::uint32_t flags) { m_flags = flags; }
  const TTime& GetStartTime() const { return m_startTime; }
  void SetStartTime(const TTime& time) { m_startTime = time; }

 private:
  TString m_name;
  TPtrArray<std::uint32_t> m_items;
  std::uint32_t m_valueIb = 0;
  std::uint32_t m_id;
  TTime m_startTime{0};
  // Stored as its 32-bit pattern; read as a signed number.
  std::uint32_t m_timeLimit;
  std::uint32_t m_flags = kDefaultFlags;
  TPtrArray<TRefPtr<TTask>> m_tasks;

  // The keys before and after the item entries, in the order of the block.
  static const TDataFileField<TTaskList> kHeadFields[2];
  static const TDataFileField<TTaskList> kTailFields[4];
};

}  // namespace ov
