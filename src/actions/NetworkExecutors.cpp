#include "actions/NetworkExecutors.h"

#include <functional>

#include "actions/TNetworkJobExecutor.h"
#include "actions/TTavrixActionThread.h"

namespace ov {

void RegisterNetworkExecutors(TTavrixActionThread& thread, TTavrixCore& core) {
  thread.RegisterExecutor<TWakeOnLanJob>(
      TWakeOnLanJob::kType, std::function<void(TWakeOnLanJob&)>([&core](TWakeOnLanJob& job) {
        TNetworkJobExecutor(core).ExecuteWakeOnLanJob(job);
      }));
  thread.RegisterExecutor<TFtpTransferJob>(
      TFtpTransferJob::kType,
      std::function<void(TFtpTransferJob&)>([&core](TFtpTransferJob& job) {
        TNetworkJobExecutor(core).ExecuteFtpTransferJob(job);
      }));
  thread.RegisterExecutor<TSnmpSetJob>(
      TSnmpSetJob::kType, std::function<void(TSnmpSetJob&)>([&core](TSnmpSetJob& job) {
        TNetworkJobExecutor(core).ExecuteSnmpSetJob(job);
      }));
  thread.RegisterExecutor<THttpRequestJob>(
      THttpRequestJob::kType,
      std::function<void(THttpRequestJob&)>([&core](THttpRequestJob& job) {
        TNetworkJobExecutor(core).ExecuteHttpJob(job);
      }));
}

}  // namespace ov
