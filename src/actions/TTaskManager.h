// TTaskManager: the manager's keeper of the operators' task lists: the lists the settings
// pages show and edit, and the started lists, which are only loaded and written back. Owned
// by the manager, built and destroyed with it. Thread-safe through its one-slot semaphore:
// the settings pages hold it (9000 ms wait) around every use of the lists, Load and Save take
// it themselves.
#pragma once

#include <cstdint>
#include <functional>

#include "actions/TTaskList.h"
#include "core/ITaskManager.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TTime.h"
#include "platform/Semaphore.h"

namespace ov {

class IActionContext;

namespace platform {
class Clock;
}

class TTaskManager : public ITaskManager {
 public:
  // Every "now" (the time limit of a list made while loading) from the manager's clock, read
  // at the time, so a clock the manager is given later counts.
  explicit TTaskManager(IActionContext& context);
  explicit TTaskManager(const platform::Clock& clock);
  TTaskManager(const TTaskManager&) = delete;
  TTaskManager& operator=(const TTaskManager&) = delete;

  // ---- ITaskManager ----
  // The file stands on the S_TASKMGR entry: S_TASKLST entries become lists, S_TASKLSTR
  // entries started lists, other names are skipped.
  void Load(TDataFile& file) override;
  // The S_TASKMGR block: the lists, then the started lists, each written under the name its
  // start time gives it. Holds the lock while it writes, so no page changes the lists
  // meanwhile. Always true (file errors throw).
  bool Save(TDataFile& file) override;

  // REQUIRES: the lock held (the settings pages), except while nothing else runs.
  void AddTaskList(const TRefPtr<TTaskList>& list) { m_lists.Add(list); }
  // The first list with the id, or null; started lists are not searched.
  TRefPtr<TTaskList> FindTaskList(std::uint32_t id) const;
  // Removes the first list with the id, keeping the order of the others; nothing happens when
  // no list has it (a started one included).
  void RemoveTaskList(std::uint32_t id);

  // The settings pages take this (9000 ms) around every use of the lists. A leaf lock: whoever
  // holds it waits for no other lock.
  platform::Semaphore& GetLock() { return m_lock; }
  TPtrArray<TRefPtr<TTaskList>>& GetLists() { return m_lists; }
  const TPtrArray<TRefPtr<TTaskList>>& GetStartedLists() const { return m_startedLists; }

  // The manager's "now".
  TTime Now() const;

 private:
  std::function<TTime()> m_now;
  platform::Semaphore m_lock{1, 1};
  TPtrArray<TRefPtr<TTaskList>> m_lists;
  TPtrArray<TRefPtr<TTaskList>> m_startedLists;
};

}  // namespace ov
