#include "actions/CommandExecutors.h"

#include <functional>
#include <memory>

#include "actions/TCommandExecutor.h"
#include "actions/THostControlExecutor.h"
#include "actions/TTavrixActionThread.h"
#include "platform/DetachedProcess.h"

namespace ov {

void RegisterCommandExecutors(TTavrixActionThread& thread, TTavrixCore& core) {
  // Shared by the two command entries and kept as long as the thread's table.
  auto reaper = std::make_shared<platform::ChildReaper>();
  thread.RegisterExecutor<TWindowsCommandJob>(
      TWindowsCommandJob::kType,
      std::function<void(TWindowsCommandJob&)>([&core, reaper](TWindowsCommandJob& job) {
        TCommandExecutor(core, *reaper).ExecuteWindowsCommandJob(job);
      }));
  thread.RegisterExecutor<TRemoteCommandJob>(
      TRemoteCommandJob::kType,
      std::function<void(TRemoteCommandJob&)>([&core, reaper](TRemoteCommandJob& job) {
        TCommandExecutor(core, *reaper).ExecuteRemoteCommandJob(job);
      }));
  for (const int32_t type : {7, 8, 9, 10, 15}) {
    thread.RegisterExecutor<TServiceControlJob>(
        type, std::function<void(TServiceControlJob&)>([&core](TServiceControlJob& job) {
          THostControlExecutor(core).ExecuteServiceControlJob(job);
        }));
  }
  thread.RegisterExecutor<TClearEventLogJob>(
      TClearEventLogJob::kType,
      std::function<void(TClearEventLogJob&)>([&core](TClearEventLogJob& job) {
        THostControlExecutor(core).ExecuteClearEventLogJob(job);
      }));
  thread.RegisterExecutor<TNetSendJob>(
      TNetSendJob::kType, std::function<void(TNetSendJob&)>([&core](TNetSendJob& job) {
        THostControlExecutor(core).ExecuteNetSendJob(job);
      }));
}

}  // namespace ov
