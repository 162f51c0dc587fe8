#include "platform/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/SpawnProgram.h"

namespace ov::platform {

namespace {

// A short command is collected within a few milliseconds; one that runs long costs a wake-up
// a second at most.
constexpr std::chrono::milliseconds kFirstPoll{5};
constexpr std::chrono::milliseconds kLongestPoll{1000};

}  // namespace

ChildReaper::ChildReaper() = default;

ChildReaper::~ChildReaper() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> hold(m_mutex);
  CollectEnded();
}

Error ChildReaper::StartDetached(const std::vector<std::string>& argv, pid_t* pid) {
  if (argv.empty()) {
    return Error(EINVAL, "posix_spawn: no program");
  }
  // Under the lock: the reaper never sees a half-registered child, and the thread starts once.
  std::lock_guard<std::mutex> hold(m_mutex);
  pid_t started = -1;
  if (Error e = SpawnProgram(argv, -1, -1, true, started)) {
    return e;
  }
  if (pid != nullptr) *pid = started;
  m_pids.push_back(started);
  if (!m_thread.joinable()) {
    m_thread = std::thread([this] { Run(); });
  }
  m_changed.notify_all();
  return {};
}

std::size_t ChildReaper::GetPendingCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_pids.size();
}

void ChildReaper::CollectEnded() {
  auto ended = [](pid_t pid) {
    int status = 0;
    for (;;) {
      const pid_t rc = waitpid(pid, &status, WNOHANG);
      if (rc < 0 && errno == EINTR) continue;
      // ECHILD: collected elsewhere (a SIGCHLD set to ignore children); nothing left to do.
      return rc == pid || rc < 0;
    }
  };
  m_pids.erase(std::remove_if(m_pids.begin(), m_pids.end(), ended), m_pids.end());
}

void ChildReaper::Run() {
  std::unique_lock<std::mutex> hold(m_mutex);
  std::chrono::milliseconds poll = kFirstPoll;
  while (!m_stop) {
    CollectEnded();
    const std::size_t known = m_pids.size();
    if (known == 0) {
      m_changed.wait(hold, [this] { return m_stop || !m_pids.empty(); });
      poll = kFirstPoll;
      continue;
    }
    // A new child starts the short polls again; children that keep running lengthen them.
    const bool added = m_changed.wait_for(
        hold, poll, [this, known] { return m_stop || m_pids.size() > known; });
    poll = added ? kFirstPoll : std::min(poll * 2, kLongestPoll);
  }
}

}  // namespace ov::platform
