#include "actions/TTaskManager.h"

#include <chrono>

#include "actions/RecordLists.h"
#include "core/IActionContext.h"
#include "core/TSemaphoreGuard.h"
#include "foundation/TDataFile.h"
#include "platform/Clock.h"

namespace ov {

namespace {

TTime TimeOf(const platform::Clock& clock) {
  return TTime(static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(clock.SystemNow())));
}

}  // namespace

TTaskManager::TTaskManager(IActionContext& context)
    : m_now([&context] { return TimeOf(context.GetClock()); }) {}

TTaskManager::TTaskManager(const platform::Clock& clock)
    : m_now([&clock] { return TimeOf(clock); }) {}

TTime TTaskManager::Now() const { return m_now(); }

void TTaskManager::Load(TDataFile& file) {
  if (!file.GetSubDir()) return;
  TSemaphoreGuard hold(m_lock);
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    const bool started = name == "S_TASKLSTR";
    if (!started && name != "S_TASKLST") continue;
    TRefPtr<TTaskList> list = MakeRef<TTaskList>(Now());
    list->Load(file);
    (started ? m_startedLists : m_lists).Add(list);
  }
  file.GetParent();
}

bool TTaskManager::Save(TDataFile& file) {
  // A leaf lock inside the settings save's list locks; a page holds it only briefly.
  TSemaphoreGuard hold(m_lock);
  file.BeginEntry("S_TASKMGR");
  file.EndEntry(0, 0);
  file.BeginSubDir();
  for (const TRefPtr<TTaskList>& list : m_lists) (void)list->Save(file);
  for (const TRefPtr<TTaskList>& list : m_startedLists) (void)list->Save(file);
  file.EndSubDir();
  return true;
}

TRefPtr<TTaskList> TTaskManager::FindTaskList(std::uint32_t id) const {
  const int index = IndexOfId(m_lists, id);
  return index >= 0 ? m_lists.GetAt(index) : TRefPtr<TTaskList>();
}

void TTaskManager::RemoveTaskList(std::uint32_t id) { RemoveFirstWithId(m_lists, id); }

}  // namespace ov
