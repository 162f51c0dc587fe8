#include "actions/TTask.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

const TDataFileField<TTask> TTask::kFields[5] = {
    {"TASK_ID", &TTask::m_id},
    {"TASK_TEXT", &TTask::m_text},
    {"TASK_RID", &TTask::m_completedBy},
    {"TASK_RTEXT", &TTask::m_completionText},
    {"TASK_RTIME", &TTask::m_completionTime},
};

TTask::TTask() : m_id(GetIdCounter().NextId()) {}

void TTask::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields);
  GetIdCounter().Raise(m_id);
}

bool TTask::Save(TDataFile& file) const {
  SaveBlock(file, "TAVRIX_TASKI", *this, kFields);
  return true;
}

}  // namespace ov
