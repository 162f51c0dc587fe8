#include "actions/NetworkExecutors.h"

#include <functional>

#include "actions/TNetworkJobExecutor.h"
#include "actions/TTavrixActionThread.h"

namespace ov {

void RegisterNetworkExecutors(TTavrixActionThread& thread, IActionContext& context) {
  thread.RegisterExecutor<TWakeOnLanJob>(
      TWakeOnLanJob::kType, std::function<void(TWakeOnLanJob&)>([&context](TWakeOnLanJob& job) {
        TNetworkJobExecutor(context).ExecuteWakeOnLanJob(job);
      }));
  thread.RegisterExecutor<TFtpTransferJob>(
      TFtpTransferJob::kType,
      std::function<void(TFtpTransferJob&)>([&context](TFtpTransferJob& job) {
        TNetworkJobExecutor(context).ExecuteFtpTransferJob(job);
      }));
  thread.RegisterExecutor<TSnmpSetJob>(
      TSnmpSetJob::kType, std::function<void(TSnmpSetJob&)>([&context](TSnmpSetJob& job) {
        TNetworkJobExecutor(context).ExecuteSnmpSetJob(job);
      }));
  thread.RegisterExecutor<THttpRequestJob>(
      THttpRequestJob::kType,
      std::function<void(THttpRequestJob&)>(
          [&context](THttpRequestJob& job) { TNetworkJobExecutor(context).ExecuteHttpJob(job); }));
}

}  // namespace ov
