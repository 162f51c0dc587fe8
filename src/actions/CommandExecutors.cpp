#include "actions/CommandExecutors.h"

#include <functional>
#include <memory>

#include "actions/TCommandExecutor.h"
#include "actions/THostControlExecutor.h"
#include "actions/TTavrixActionThread.h"
#include "platform/DetachedProcess.h"

namespace ov {

void RegisterCommandExecutors(TTavrixActionThread& thread, IActionContext& context) {
  // Shared by the two command entries and kept as long as the thread's table.
  auto reaper = std::make_shared<platform::ChildReaper>();
  thread.RegisterExecutor<TWindowsCommandJob>(
      TWindowsCommandJob::kType,
      std::function<void(TWindowsCommandJob&)>([&context, reaper](TWindowsCommandJob& job) {
        TCommandExecutor(context, *reaper).ExecuteWindowsCommandJob(job);
      }));
  thread.RegisterExecutor<TRemoteCommandJob>(
      TRemoteCommandJob::kType,
      std::function<void(TRemoteCommandJob&)>([&context, reaper](TRemoteCommandJob& job) {
        TCommandExecutor(context, *reaper).ExecuteRemoteCommandJob(job);
      }));
  for (const int32_t type : {7, 8, 9, 10, 15}) {
    thread.RegisterExecutor<TServiceControlJob>(
        type, std::function<void(TServiceControlJob&)>([&context](TServiceControlJob& job) {
          THostControlExecutor(context).ExecuteServiceControlJob(job);
        }));
  }
  thread.RegisterExecutor<TClearEventLogJob>(
      TClearEventLogJob::kType,
      std::function<void(TClearEventLogJob&)>([&context](TClearEventLogJob& job) {
        THostControlExecutor(context).ExecuteClearEventLogJob(job);
      }));
  thread.RegisterExecutor<TNetSendJob>(
      TNetSendJob::kType, std::function<void(TNetSendJob&)>([&context](TNetSendJob& job) {
        THostControlExecutor(context).ExecuteNetSendJob(job);
      }));
}

}  // namespace ov
