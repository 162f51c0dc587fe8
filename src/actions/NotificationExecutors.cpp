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

void RegisterNotificationExecutors(TTavrixActionThread& thread, IActionContext& context) {
  thread.RegisterExecutor<TMailJob>(
      TMailJob::kType, std::function<void(TMailJob&)>(
                           [&context](TMailJob& job) { TMailExecutor(context).Execute(job); }));
  thread.RegisterExecutor<TSmsJob>(
      TSmsJob::kType, std::function<void(TSmsJob&)>(
                          [&context](TSmsJob& job) { TSmsExecutor(context).Execute(job); }));
  thread.RegisterExecutor<TPageGateJob>(
      TPageGateJob::kType, std::function<void(TPageGateJob&)>([&context](TPageGateJob& job) {
        TPageGateExecutor(context).Execute(job);
      }));
}

}  // namespace ov
