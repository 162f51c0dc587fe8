#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/SpawnProgram.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

// The child writes into anonymous memory files rather than pipes, so a chatty child can never
// block on a full pipe while we wait for it to end.
int MakeOutputFile(const char* name) { return memfd_create(name, MFD_CLOEXEC); }

std::string ReadAll(int fd) {
  std::string text;
  if (fd < 0 || lseek(fd, 0, SEEK_SET) < 0) {
    return text;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    const std::size_t room = ChildProcess::kMaxOutput - text.size();
    text.append(buffer, std::min(static_cast<std::size_t>(n), room));
    if (text.size() >= ChildProcess::kMaxOutput) {
      break;
    }
  }
  return text;
}

std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (m_pid > 0 && !m_ended) {
    kill(m_pid, SIGKILL);
    Wait();
  }
  if (m_outFd >= 0) close(m_outFd);
  if (m_errFd >= 0) close(m_errFd);
}

Error ChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty() || m_pid > 0) {
    return Error(EINVAL, "posix_spawn: no program or started twice");
  }
  m_outFd = MakeOutputFile("stdout");
  m_errFd = MakeOutputFile("stderr");
  if (m_outFd < 0 || m_errFd < 0) {
    return Error::FromErrno("memfd_create", "", errno);
  }
  pid_t pid = -1;
  if (Error e = SpawnProgram(argv, m_outFd, m_errFd, false, pid)) {
    return e;
  }
  m_pid = pid;
  return {};
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (m_pid <= 0) {
    return false;
  }
  if (m_ended) {
    return true;
  }
  const auto deadline = WaitDeadline(timeout);
  for (;;) {
    int status = 0;
    const pid_t rc = waitpid(m_pid, &status, WNOHANG);
    if (rc == m_pid) {
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      m_ended = true;
      Collect();
      return true;
    }
    if (rc < 0 && errno != EINTR) {
      // Someone else reaped it (for example a SIGCHLD handler set to ignore children).
      m_exitCode = 255;
      m_ended = true;
      Collect();
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    // Children here are short-lived tools; polling in small steps keeps this free of any
    // process-wide SIGCHLD handling.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5), deadline - now));
  }
}

void ChildProcess::Wait() { Wait(std::chrono::milliseconds::max()); }

Error ChildProcess::Signal(int signal) const {
  if (m_pid <= 0 || m_ended) {
    return Error(ESRCH, "kill: no running child");
  }
  if (kill(m_pid, signal) != 0) {
    return Error::FromErrno("kill", std::to_string(m_pid), errno);
  }
  return {};
}

std::string ChildProcess::OutputSoFar() const {
  if (m_ended) {
    return m_output;
  }
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < kMaxOutput) {
    const ssize_t n = pread(m_outFd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

void ChildProcess::Collect() {
  m_output = ReadAll(m_outFd);
  m_errorOutput = ReadAll(m_errFd);
}

Error ChildProcess::Run(const std::vector<std::string>& argv, std::string* output) {
  ChildProcess child;
  if (Error error = child.Start(argv)) {
    return error;
  }
  child.Wait();
  if (output != nullptr) {
    *output = child.Output();
  }
  if (child.ExitCode() != 0) {
    std::string text;
    for (const std::string& arg : argv) {
      text += text.empty() ? "" : " ";
      text += arg;
    }
    text += " failed with exit code " + std::to_string(child.ExitCode());
    const std::string reason = LastLine(child.ErrorOutput());
    if (!reason.empty()) {
      text += ": " + reason;
    }
    return Error(child.ExitCode(), std::move(text));
  }
  return {};
}

}  // namespace ov::platform
