// The one way from the core to the action thread's queue: the alarm road, the manager, the
// command interface and the role contexts make a job with the action builders
// (IActionJobBuilder) and hand it over here. Callable from any thread.
#pragma once

#include <functional>
#include <memory>

#include "foundation/TString.h"

namespace ov {

class IActionThread;
class TActionJob;

// Hands the job to the thread's queue (IActionThread::AddJob, which waits at most 9000 ms for
// it); the queue owns it from then on. Without a thread, or when the queue does not take it,
// "Can not add an alarm action" goes to `log` and the job is destroyed. A null job (a builder
// that made none) is nothing to do.
void HandToActionThread(IActionThread* thread, std::unique_ptr<TActionJob> job,
                        const std::function<void(const TString&)>& log);

}  // namespace ov
