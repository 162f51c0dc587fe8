// The manager's action job queue.
#include "core/TTavrixCore.h"

namespace ov {

void TTavrixCore::QueueActionJob(std::unique_ptr<TActionJob> job) {
  if (!job) return;
  if (m_actionThread && m_actionThread->AddJob(job.get())) {
    // The queue owns it now.
    static_cast<void>(job.release());
    return;
  }
  LogSystemMessage("Can not add an alarm action", 0);
}

}  // namespace ov
