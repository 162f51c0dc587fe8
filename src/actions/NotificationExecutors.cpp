#include "actions/NotificationExecutors.h"

#include <functional>

#include "actions/TMailExecutor.h"
#include "actions/TMailJob.h"
#include "actions/TPageGateExecutor.h"
#include "actions/TPageGateJob.h"
#include "actions/TSmsExecutor.h"
#include "actions/TSmsJob.h"
#include "actions/TTavrixActionThread.h"

namespace ov {

void RegisterNotificationExecutors(TTavrixActionThread& thread, TTavrixCore& core) {
  thread.RegisterExecutor<TMailJob>(
      TMailJob::kType, std::function<void(TMailJob&)>(
                           [&core](TMailJob& job) { TMailExecutor(core).Execute(job); }));
  thread.RegisterExecutor<TSmsJob>(
      TSmsJob::kType,
      std::function<void(TSmsJob&)>([&core](TSmsJob& job) { TSmsExecutor(core).Execute(job); }));
  thread.RegisterExecutor<TPageGateJob>(
      TPageGateJob::kType, std::function<void(TPageGateJob&)>([&core](TPageGateJob& job) {
        TPageGateExecutor(core).Execute(job);
      }));
}

}  // namespace ov
