// A program started and left to run on its own (in place of the shell's "open" of a command,
// which never waits for what it started), and the reaper that collects exactly the children
// started this way. The reaper waits for its own process ids only, never for any child, so a
// ChildProcess waiting for its child at the same moment is never robbed of it. The reaper is
// thread-safe; its owner keeps it while commands may still be started.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

class ChildReaper {
 public:
  ChildReaper();
  // Stops the reaper's thread after one last collection; children still running then stay
  // uncollected until this process ends.
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Starts argv[0] (looked up on PATH when it holds no '/') with the given arguments, never
  // through a shell: standard input, output and error on /dev/null, default signal handling,
  // nothing blocked, a session of its own (a Ctrl+C meant for the server does not reach it).
  // Does not wait; the child is collected by this reaper when it ends. The error's Reason()
  // is the system's text ("No such file or directory", "Permission denied").
  // REQUIRES: !argv.empty().
  Error StartDetached(const std::vector<std::string>& argv, pid_t* pid = nullptr);

  // Children started here that have not been collected yet.
  std::size_t GetPendingCount() const;

 private:
  void Run();
  // Collects every ended child of the list; the lock is held.
  void CollectEnded();

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<pid_t> m_pids;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace ov::platform
