// TCommandExecutor: carries out the command jobs on the action thread: a program of this
// server started from its argument vector without a shell and not waited for (type 3), and a
// command line run on another host over SSH2 or Telnet (type 4). One log line per job under
// the job's operator group. Made per job by the action thread's dispatch table; the reaper
// that collects the started programs outlives it. One thread.
#pragma once

#include "actions/TRemoteCommandJob.h"
#include "actions/TWindowsCommandJob.h"
#include "platform/DetachedProcess.h"

namespace ov {

class IActionContext;

class TCommandExecutor {
 public:
  static constexpr const char* kSshAppName = "TestSshExecClient 1.0";
  // Trusted SSH host keys, in the root folder (shared with the SSH2 agents).
  static constexpr const char* kKnownHostsFile = "ssh_known_hosts";

  TCommandExecutor(IActionContext& context, platform::ChildReaper& reaper)
      : m_context(context), m_reaper(reaper) {}

  void ExecuteWindowsCommandJob(const TWindowsCommandJob& job);
  void ExecuteRemoteCommandJob(const TRemoteCommandJob& job);

 private:
  void RunOverSsh(const TRemoteCommandJob& job);
  void RunOverTelnet(const TRemoteCommandJob& job);

  IActionContext& m_context;
  platform::ChildReaper& m_reaper;
};

}  // namespace ov
