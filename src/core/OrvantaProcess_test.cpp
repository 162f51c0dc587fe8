// Runs the real orvanta executable: the console run, the single-instance lock, the restart
// after a kill and the readiness reports to systemd. Each test copies the executable into a
// folder of its own, because that folder is the program's root (and holds the lock file).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
using platform::ChildProcess;

// Waits up to `limit` for the condition, polling while the child runs.
bool WaitFor(ChildProcess& child, const std::function<bool()>& condition,
             std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    child.Wait(10ms);
  }
  return true;
}

// True once the process has a handler of its own for the signal (the SigCgt mask of
// /proc/<pid>/status): the program prints its first line and takes its lock before it installs
// its stop handlers, and a stop signal that comes earlier ends it by the default action.
bool CatchesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return ((mask >> (signal - 1)) & 1) != 0;
    }
  }
  return false;
}

bool CatchesStopSignals(pid_t pid) {
  return CatchesSignal(pid, SIGINT) && CatchesSignal(pid, SIGTERM);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each thread of the process with its name, state and what it waits in, for a failure report.
std::string Threads(pid_t pid) {
  std::string list;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::string dir = task.path().string();
    std::string name = FileText(dir + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    const std::string stat = FileText(dir + "/stat");
    const size_t state = stat.rfind(") ");
    list += "  " + name + " " + (state == std::string::npos ? "?" : stat.substr(state + 2, 1)) +
            " " + FileText(dir + "/wchan") + "\n";
  }
  return list;
}

class OrvantaProcessTest : public testing::Test {
 protected:
  // Waits for a stopped server to end; one that does not is described (its threads and the
  // end of its system log) and killed, so the failure says where it stood.
  testing::AssertionResult Ends(ChildProcess& server) {
    if (server.Wait(30s)) return testing::AssertionSuccess();
    const std::string threads = Threads(server.Pid());
    const std::string log = FileText(m_dir + "/logs/systemlog.xml");
    (void)server.Signal(SIGKILL);
    server.Wait();
    return testing::AssertionFailure()
           << "still running 30 s after the stop signal; threads:\n" << threads
           << "system log (end):\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0)
           << "\nerror output:\n" << server.ErrorOutput();
  }

  void SetUp() override {
    m_dir = m_temp.Path();
    m_exe = m_dir + "/orvanta";
    ASSERT_EQ(std::system(("cp " + OV_BINARY_DIR + "/bin/orvanta " + m_exe).c_str()), 0);
    unsetenv("NOTIFY_SOCKET");
  }

  // Starts `orvanta -d` and waits until it has taken the lock and says so, and handles the
  // stop signals.
  void StartConsoleRun(ChildProcess& child) {
    ASSERT_FALSE(child.Start({m_exe, "-d"}));
    ASSERT_TRUE(WaitFor(child, [&] { return child.OutputSoFar() == "Debugging Orvanta.\n"; }))
        << child.OutputSoFar();
    ASSERT_TRUE(WaitFor(child, [&] { return CatchesStopSignals(child.Pid()); }));
  }

  std::string LockFileText() const { return FileText(m_dir + "/orvanta.lock"); }

  TTempDir m_temp;
  std::string m_dir;
  std::string m_exe;
};

TEST_F(OrvantaProcessTest, ConsoleRunStaysUpUntilSigint) {
  ChildProcess server;
  StartConsoleRun(server);
  EXPECT_FALSE(server.Wait(500ms)) << "orvanta -d ended by itself";
  EXPECT_EQ(LockFileText(), std::to_string(server.Pid()) + "\n");
  char cwd[64];
  const std::string cwdLink = "/proc/" + std::to_string(server.Pid()) + "/cwd";
  const ssize_t n = readlink(cwdLink.c_str(), cwd, sizeof cwd);
  EXPECT_EQ(std::string(cwd, n > 0 ? static_cast<std::size_t>(n) : 0), m_dir)
      << "the root folder is the current directory";

  const auto before = std::chrono::steady_clock::now();
  ASSERT_FALSE(server.Signal(SIGINT));
  ASSERT_TRUE(Ends(server));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(server.ExitCode(), 0);
  EXPECT_EQ(server.Output(), "Debugging Orvanta.\nStopping Orvanta.\n");
}

TEST_F(OrvantaProcessTest, SecondServerPrintsAlreadyRunningAndExits255) {
  ChildProcess server;
  StartConsoleRun(server);
  static const std::vector<std::string> kLines[] = {{"-d"}, {"-f"}, {}, {"-d", "-i"}};
  for (const auto& line : kLines) {
    std::vector<std::string> argv{m_exe};
    argv.insert(argv.end(), line.begin(), line.end());
    SCOPED_TRACE(line.empty() ? "(no switch)" : line[0]);
    ChildProcess second;
    ASSERT_FALSE(second.Start(argv));
    ASSERT_TRUE(second.Wait(30s));
    EXPECT_EQ(second.ExitCode(), 255);
    EXPECT_EQ(second.Output(), "Orvanta already running\n");
  }
  EXPECT_FALSE(server.Wait(0ms)) << "the first server was disturbed";
  ASSERT_FALSE(server.Signal(SIGINT));
  ASSERT_TRUE(Ends(server));
  EXPECT_EQ(server.ExitCode(), 0);
}

// Help and a mistyped switch print the usage and start nothing: no lock, no log, no file
// beside the executable.
TEST_F(OrvantaProcessTest, HelpAndUnknownSwitchesPrintTheUsageAndStartNothing) {
  static const struct {
    std::vector<std::string> line;
    int exitCode;
    bool usageOnStandardOutput;
  } kCases[] = {
      {{"--help"}, 0, true},
      {{"-h"}, 0, true},
      {{"--bogus"}, 2, false},
      {{"-d", "-x"}, 2, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line.back());
    std::vector<std::string> argv{m_exe};
    argv.insert(argv.end(), c.line.begin(), c.line.end());
    ChildProcess run;
    ASSERT_FALSE(run.Start(argv));
    ASSERT_TRUE(run.Wait(30s));
    EXPECT_EQ(run.ExitCode(), c.exitCode);
    const std::string& usage = c.usageOnStandardOutput ? run.Output() : run.ErrorOutput();
    EXPECT_NE(usage.find("Usage: orvanta [switch]\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("  -d "), std::string::npos) << usage;
    if (!c.usageOnStandardOutput) {
      EXPECT_EQ(usage.rfind("Unknown switch " + c.line.back() + "\n", 0), 0u) << usage;
      EXPECT_EQ(run.Output(), "");
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"orvanta"});
  }
}

TEST_F(OrvantaProcessTest, KilledServerDoesNotBlockTheNextStart) {
  {
    ChildProcess killed;
    StartConsoleRun(killed);
    ASSERT_FALSE(killed.Signal(SIGKILL));
    ASSERT_TRUE(killed.Wait(30s));
  }
  ChildProcess next;
  StartConsoleRun(next);
  EXPECT_FALSE(next.Wait(300ms));
  ASSERT_FALSE(next.Signal(SIGINT));
  ASSERT_TRUE(Ends(next));
  EXPECT_EQ(next.ExitCode(), 0);
}

TEST_F(OrvantaProcessTest, BackgroundRunPrintsNothingAndStopsOnSigterm) {
  ChildProcess server;
  ASSERT_FALSE(server.Start({m_exe, "-f"}));
  const std::string pidLine = std::to_string(server.Pid()) + "\n";
  ASSERT_TRUE(WaitFor(server, [&] { return LockFileText() == pidLine; }));
  ASSERT_TRUE(WaitFor(server, [&] { return CatchesStopSignals(server.Pid()); }));
  EXPECT_FALSE(server.Wait(300ms));
  ASSERT_FALSE(server.Signal(SIGTERM));
  ASSERT_TRUE(Ends(server));
  EXPECT_EQ(server.ExitCode(), 0);
  EXPECT_EQ(server.Output(), "");
}

TEST_F(OrvantaProcessTest, ServiceRunNotifiesReadyThenStopping) {
  const std::string socketPath = m_dir + "/notify";
  ChildProcess receiver;
  ASSERT_FALSE(receiver.Start({"socat", "-u", "UNIX-RECV:" + socketPath, "STDOUT"}));
  struct stat st {};
  ASSERT_TRUE(WaitFor(receiver, [&] { return stat(socketPath.c_str(), &st) == 0; }));
  setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);

  ChildProcess service;
  ASSERT_FALSE(service.Start({m_exe}));
  unsetenv("NOTIFY_SOCKET");
  ASSERT_TRUE(WaitFor(receiver, [&] { return receiver.OutputSoFar().find("READY=1") != std::string::npos; }))
      << receiver.OutputSoFar();
  EXPECT_EQ(receiver.OutputSoFar().find("STOPPING=1"), std::string::npos);
  EXPECT_FALSE(service.Wait(200ms));

  ASSERT_FALSE(service.Signal(SIGTERM));
  ASSERT_TRUE(Ends(service));
  EXPECT_EQ(service.ExitCode(), 0);
  EXPECT_EQ(service.Output(), "");
  ASSERT_TRUE(WaitFor(receiver, [&] { return receiver.OutputSoFar().find("STOPPING=1") != std::string::npos; }))
      << receiver.OutputSoFar();
  const std::string received = receiver.OutputSoFar();
  EXPECT_LT(received.find("READY=1"), received.find("STOPPING=1"));
}

}  // namespace
}  // namespace ov
