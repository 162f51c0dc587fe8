#include "actions/TTaskList.h"

#include "foundation/TDataFile.h"
#include "foundation/TFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

namespace {

constexpr const char* kItemKey = "TASKLIST_IT";
constexpr const char* kTaskKey = "TAVRIX_TASKI";

}  // namespace

const TDataFileField<TTaskList> TTaskList::kHeadFields[2] = {
    {"TASKLIST_N", &TTaskList::m_name},
    {"TASKLIST_IB", &TTaskList::m_valueIb},
};
const TDataFileField<TTaskList> TTaskList::kTailFields[4] = {
    {"TASKLIST_ID", &TTaskList::m_id},
    {"TASKLIST_ST", &TTaskList::m_startTime},
    {"TASKLIST_ET", &TTaskList::m_timeLimit},
    {"TASKLIST_FL", &TTaskList::m_flags},
};

TTaskList::TTaskList(const TTime& created)
    : m_id(GetIdCounter().NextId()),
      m_timeLimit(static_cast<std::uint32_t>(created.GetValue() + kDefaultLimitSeconds)) {}

void TTaskList::Load(TDataFile& file) {
  LoadBlock(file, *this, kHeadFields, [&](const TString& name) {
    if (name == kItemKey) {
      std::uint32_t item = 0;
      file.GetFile()->ReadLong(&item);
      m_items.Add(item);
      return true;
    }
    if (name == kTaskKey) {
      TRefPtr<TTask> task = MakeRef<TTask>();
      task->Load(file);
      m_tasks.Add(task);
      return true;
    }
    return LoadField(file, *this, kTailFields, name);
  });
  GetIdCounter().Raise(m_id);
}

bool TTaskList::Save(TDataFile& file) const {
  SaveBlock(file, IsStarted() ? "S_TASKLSTR" : "S_TASKLST", *this, kHeadFields, [&] {
    for (const std::uint32_t item : m_items) {
      file.BeginEntry(kItemKey);
      file.GetFile()->WriteLong(&item);
      file.EndEntry(0, 0);
    }
    SaveFields(file, *this, kTailFields);
    for (const TRefPtr<TTask>& task : m_tasks) (void)task->Save(file);
  });
  return true;
}

bool TTaskList::IsCompleted() const {
  for (const TRefPtr<TTask>& task : m_tasks) {
    if (!task->IsCompleted()) return false;
  }
  return true;
}

TString TTaskList::GetStateText() const { return TString(IsCompleted() ? "Completed" : "Open"); }

}  // namespace ov
