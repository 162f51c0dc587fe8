#include "core/ActionJobQueue.h"

#include "core/IActionThread.h"
#include "model/TActionJob.h"

namespace ov {

void HandToActionThread(IActionThread* thread, std::unique_ptr<TActionJob> job,
                        const std::function<void(const TString&)>& log) {
  if (!job) return;
  if (thread != nullptr && thread->AddJob(job.get())) {
    // The queue owns it now.
    static_cast<void>(job.release());
    return;
  }
  log("Can not add an alarm action");
}

}  // namespace ov
