#include "core/TServiceHost.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TTavrixService.h"
#include "platform/ChildProcess.h"
#include "testing/TTempDir.h"
#include "platform/ExecutablePath.h"
#include "platform/InstanceLock.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// A writable argv, as main receives it.
class Args {
 public:
  explicit Args(std::vector<std::string> args) : m_storage(std::move(args)) {
    m_storage.insert(m_storage.begin(), "orvanta");
    for (std::string& arg : m_storage) m_argv.push_back(arg.data());
    m_argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(m_storage.size()); }
  char** argv() { return m_argv.data(); }
  const std::string& operator[](int i) const { return m_storage[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> m_storage;
  std::vector<char*> m_argv;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A temporary root folder, unit folder and stub systemctl (first on PATH) for one test.
class ServiceHostFixture : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_temp.Path();
    m_unitDir = m_dir + "/units";
    m_stubDir = m_dir + "/stub";
    ASSERT_EQ(std::system(("mkdir -p " + m_unitDir + " " + m_stubDir + "/bin && cp " +
                           OV_SOURCE_DIR + "/../testing/stubs/systemctl " + m_stubDir + "/bin/")
                              .c_str()),
              0);
    setenv("STUB_DIR", m_stubDir.c_str(), 1);
    setenv("PATH", (m_stubDir + "/bin:" + std::getenv("PATH")).c_str(), 1);
    m_out = std::tmpfile();
    ASSERT_NE(m_out, nullptr);
  }
  void TearDown() override {
    std::fclose(m_out);
  }

  TServiceHost::TOptions Options() const {
    TServiceHost::TOptions options;
    options.rootFolder = m_dir;
    options.unitFolder = m_unitDir;
    options.progressInterval = 100ms;
    options.executable = "/opt/orvanta/bin/orvanta";
    options.out = m_out;
    return options;
  }
  std::string Printed() const {
    std::fflush(m_out);
    std::rewind(m_out);
    std::string text;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_out)) > 0) text.append(buffer, n);
    return text;
  }
  std::string Calls() const { return ReadFile(m_stubDir + "/calls"); }
  std::string UnitPath() const { return m_unitDir + "/orvanta.service"; }

  TTempDir m_temp;
  std::string m_dir;
  std::string m_unitDir;
  std::string m_stubDir;
  std::FILE* m_out = nullptr;
};

TEST(TServiceHostTest, CommandLineTable) {
  using A = TServiceHost::TAction;
  static const struct {
    std::vector<std::string> args;
    A action;
    std::string account;
    bool password;
  } kCases[] = {
      {{}, A::kRunService, "", false},
      {{"-i"}, A::kInstall, "", false},
      {{"-u"}, A::kRemove, "", false},
      {{"-s"}, A::kStart, "", false},
      {{"-e"}, A::kStop, "", false},
      {{"-d"}, A::kConsole, "", false},
      {{"-f"}, A::kHidden, "", false},
      // -l joined and separate give the same account; as the last argument it leaves it empty.
      {{"-i", "-lmonitor"}, A::kInstall, "monitor", false},
      {{"-i", "-l", "monitor"}, A::kInstall, "monitor", false},
      {{"-i", "-l"}, A::kInstall, "", false},
      {{"-l", "-i"}, A::kRunService, "-i", false},
      // The last of -i, -u, -s, -e wins.
      {{"-s", "-e"}, A::kStop, "", false},
      {{"-e", "-s"}, A::kStart, "", false},
      {{"-i", "-u", "-s"}, A::kStart, "", false},
      {{"-s", "-i", "-lsvc"}, A::kInstall, "svc", false},
      // -d and -f act at once: what follows is never examined.
      {{"-d", "-i"}, A::kConsole, "", false},
      {{"-f", "-i"}, A::kHidden, "", false},
      {{"-i", "-d"}, A::kConsole, "", false},
      {{"-d", "-lmonitor"}, A::kConsole, "", false},
      // Only the lower-case letter after the dash counts; arguments without one are ignored.
      {{"-install"}, A::kInstall, "", false},
      {{"install", "-"}, A::kRunService, "", false},
      // Help anywhere wins; any other unknown switch, wherever it stands, is a usage error.
      {{"-h"}, A::kHelp, "", false},
      {{"--help"}, A::kHelp, "", false},
      {{"-d", "--help"}, A::kHelp, "", false},
      {{"-x", "-h"}, A::kHelp, "", false},
      {{"-I"}, A::kUnknownSwitch, "", false},
      {{"-D"}, A::kUnknownSwitch, "", false},
      {{"--"}, A::kUnknownSwitch, "", false},
      {{"--version"}, A::kUnknownSwitch, "", false},
      {{"-x", "install", "-"}, A::kUnknownSwitch, "", false},
      {{"-d", "-x"}, A::kUnknownSwitch, "", false},
      // The value of -l or -p is never taken for a switch.
      {{"-i", "-l", "-x"}, A::kInstall, "-x", false},
      // -p is read (so its value is never taken for a switch) but only noted.
      {{"-i", "-p", "-s"}, A::kInstall, "", true},
      {{"-psecret", "-e"}, A::kStop, "", true},
      {{"-p"}, A::kRunService, "", true},
  };
  for (const auto& c : kCases) {
    Args args(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const TServiceHost::TCommandLine line = TServiceHost::ParseCommandLine(args.argc(), args.argv());
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.account, c.account.c_str());
    EXPECT_EQ(line.passwordGiven, c.password);
  }
}

// Records which of the host's operations the command line reached.
class RecordingHost : public TServiceHost {
 public:
  explicit RecordingHost(TOptions options) : TServiceHost("Orvanta", "Orvanta", std::move(options)) {}
  void Run(int, char**) override { calls += "run "; }
  void Stop() override { calls += "stop-control "; }
  bool StartDispatcher(int, char**) override { calls += "dispatcher "; return true; }
  bool Install() override { calls += "install(" + std::string(GetAccount().View()) + ") "; return true; }
  bool Remove() override { calls += "remove "; return true; }
  bool StartService() override { calls += "start "; return true; }
  bool StopService() override { calls += "stop "; return false; }
  void RunInProcess(int, char**, bool hidden) override {
    calls += hidden ? "hidden " : "console ";
    calls += IsConsoleMode() ? "(console mode) " : "";
  }
  std::string calls;
};

TEST_F(ServiceHostFixture, CommandLineReachesOneOperation) {
  static const struct {
    std::vector<std::string> args;
    std::string calls;
    int exitCode;
  } kCases[] = {
      {{}, "dispatcher ", 0},
      {{"-d", "-i"}, "console (console mode) ", 0},
      {{"-f"}, "hidden (console mode) ", 0},
      {{"-i", "-l", "monitor"}, "install(monitor) ", 0},
      {{"-s", "-e"}, "stop ", 1},
      {{"-e", "-s"}, "start ", 0},
      {{"-u"}, "remove ", 0},
      // Help and unknown switches start nothing.
      {{"-h"}, "", 0},
      {{"--help", "-d"}, "", 0},
      {{"-d", "-x"}, "", 2},
      {{"--bogus"}, "", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? std::string() : c.args.front());
    RecordingHost host(Options());
    Args args(c.args);
    EXPECT_EQ(host.ProcessCommandLine(args.argc(), args.argv()), c.exitCode);
    EXPECT_EQ(host.calls, c.calls);
    // No lock was taken: a server may still start.
    platform::InstanceLock lock;
    EXPECT_FALSE(lock.Acquire(host.GetLockPath()));
  }
}

TEST_F(ServiceHostFixture, HelpPrintsTheUsageToTheConsole) {
  RecordingHost host(Options());
  Args args({"--help"});
  EXPECT_EQ(host.ProcessCommandLine(args.argc(), args.argv()), 0);
  const std::string printed = Printed();
  EXPECT_EQ(printed, host.GetUsage().Str());
  for (const char* line : {"Usage: orvanta [switch]\n", "  -d ", "  -f ", "  -i [-l account] ",
                           "  -u ", "  -s ", "  -e ", "  -h, --help "}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line;
  }
}

TEST_F(ServiceHostFixture, PasswordIsRefusedWithAWarningAndWiped) {
  static const std::vector<std::string> kLines[] = {
      {"-i", "-lmonitor", "-p", "Secret1"},
      {"-i", "-lmonitor", "-pSecret1"},
  };
  for (const auto& line : kLines) {
    SCOPED_TRACE(line.back());
    RecordingHost host(Options());
    Args args(line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.ProcessCommandLine(args.argc(), args.argv()), 0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("Warning: -p is ignored"), std::string::npos) << warning;
    EXPECT_EQ(host.calls, "install(monitor) ");
    // The password no longer shows in the process's arguments (ps, /proc/<pid>/cmdline).
    for (int i = 0; i < args.argc(); ++i) {
      EXPECT_EQ(std::string(args.argv()[i]).find("Secret1"), std::string::npos);
    }
  }
}

TEST_F(ServiceHostFixture, SecondServerIsRefusedButServiceControlStillWorks) {
  platform::InstanceLock running;
  {
    RecordingHost probe(Options());
    ASSERT_FALSE(running.Acquire(probe.GetLockPath()));
    EXPECT_EQ(probe.GetLockPath(), m_dir + "/orvanta.lock");
  }
  static const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string calls;
    std::string printed;
  } kCases[] = {
      {{"-d"}, -1, "", "Orvanta already running\n"},
      {{"-f"}, -1, "", "Orvanta already running\n"},
      {{}, -1, "", "Orvanta already running\n"},
      {{"-i"}, 0, "install() ", ""},
      {{"-u"}, 0, "remove ", ""},
      {{"-s"}, 0, "start ", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.calls + c.printed);
    std::rewind(m_out);
    ASSERT_EQ(ftruncate(fileno(m_out), 0), 0);
    RecordingHost host(Options());
    Args args(c.args);
    EXPECT_EQ(host.ProcessCommandLine(args.argc(), args.argv()), c.exitCode);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(Printed(), c.printed);
  }
}

TEST_F(ServiceHostFixture, InstallWritesAUnitSystemdAccepts) {
  TServiceHost::TOptions options = Options();
  ASSERT_FALSE(platform::GetExecutablePath(options.executable));  // verify wants a real program
  TTavrixService service({}, options);
  Args args({"-i", "-l", "daemon"});
  EXPECT_EQ(service.ProcessCommandLine(args.argc(), args.argv()), 0);
  EXPECT_EQ(Printed(), "Orvanta installed.\n");
  EXPECT_EQ(Calls(), "daemon-reload\nenable orvanta.service\n");

  const std::string unit = ReadFile(UnitPath());
  EXPECT_NE(unit.find("\nType=notify\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nExecStart=\"" + options.executable + "\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nUser=daemon\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nAmbientCapabilities=CAP_NET_BIND_SERVICE CAP_NET_RAW\n"), std::string::npos)
      << unit;
  EXPECT_NE(unit.find("\nWantedBy=multi-user.target\n"), std::string::npos) << unit;

  platform::ChildProcess verify;
  ASSERT_FALSE(verify.Start({"systemd-analyze", "verify", UnitPath()}));
  verify.Wait();
  EXPECT_EQ(verify.ExitCode(), 0) << verify.ErrorOutput();
  EXPECT_EQ(verify.ErrorOutput().find("orvanta.service"), std::string::npos) << verify.ErrorOutput();
}

TEST_F(ServiceHostFixture, InstallWithoutAccountRunsAsRootAndTwiceFails) {
  TTavrixService service({}, Options());
  EXPECT_TRUE(service.Install());
  EXPECT_EQ(ReadFile(UnitPath()).find("User="), std::string::npos);
  const std::string first = ReadFile(UnitPath());
  EXPECT_FALSE(service.Install());
  EXPECT_EQ(Printed(), "Orvanta installed.\nUnable to install Orvanta - open " + UnitPath() +
                           ": File exists\n");
  EXPECT_EQ(ReadFile(UnitPath()), first);
}

TEST_F(ServiceHostFixture, FailedInstallLeavesNothingBehind) {
  static const struct {
    std::vector<std::string> args;
    std::string failFile;
    std::string printed;
  } kCases[] = {
      {{"-i", "-l", "bad name"}, "", "Unable to install Orvanta - invalid account name \"bad name\"\n"},
      {{"-i", "-lroot\nExecStartPre=/bin/sh"}, "",
       "Unable to install Orvanta - invalid account name \"root\nExecStartPre=/bin/sh\"\n"},
      {{"-i"}, "fail-enable",
       "Unable to install Orvanta - systemctl enable orvanta.service failed with exit code 5: "
       "Failed to enable unit: Access denied\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.printed);
    std::rewind(m_out);
    ASSERT_EQ(ftruncate(fileno(m_out), 0), 0);
    if (!c.failFile.empty()) WriteFile(m_stubDir + "/" + c.failFile, "Failed to enable unit: Access denied\n");
    TTavrixService service({}, Options());
    Args args(c.args);
    EXPECT_EQ(service.ProcessCommandLine(args.argc(), args.argv()), 1);
    EXPECT_EQ(Printed(), c.printed);
    EXPECT_EQ(access(UnitPath().c_str(), F_OK), -1);
  }
}

TEST_F(ServiceHostFixture, RemoveStopsARunningServiceFirst) {
  TTavrixService service({}, Options());
  ASSERT_TRUE(service.Install());
  WriteFile(m_stubDir + "/state", "active\n");
  WriteFile(m_stubDir + "/delay", "0.35\n");
  unlink((m_stubDir + "/calls").c_str());
  std::rewind(m_out);
  ASSERT_EQ(ftruncate(fileno(m_out), 0), 0);

  Args args({"-u"});
  EXPECT_EQ(service.ProcessCommandLine(args.argc(), args.argv()), 0);
  const std::string printed = Printed();
  EXPECT_EQ(printed.rfind("Stopping Orvanta..", 0), 0u) << printed;  // progress dots while it stops
  EXPECT_NE(printed.find(".\nOrvanta stopped.\nOrvanta removed.\n"), std::string::npos) << printed;
  EXPECT_EQ(Calls(),
            "show --property=ActiveState --value orvanta.service\n"
            "stop orvanta.service\n"
            "show --property=ActiveState --value orvanta.service\n"
            "disable orvanta.service\n"
            "daemon-reload\n");
  EXPECT_EQ(access(UnitPath().c_str(), F_OK), -1);

  std::rewind(m_out);
  ASSERT_EQ(ftruncate(fileno(m_out), 0), 0);
  EXPECT_FALSE(service.Remove());
  EXPECT_EQ(Printed(), "Unable to remove Orvanta - " + UnitPath() + " does not exist\n");
}

TEST_F(ServiceHostFixture, StartAndStopPrintProgressAndResult) {
  static const struct {
    std::string args;
    std::string stateBefore;
    std::string failFile;     // makes that systemctl command fail
    std::string startState;   // the state a successful start leaves
    int exitCode;
    std::string printed;
  } kCases[] = {
      {"-s", "inactive", "", "", 0, "Starting up Orvanta.\nOrvanta started.\n"},
      {"-s", "inactive", "fail-start", "", 1,
       "Starting up Orvanta.\nOrvanta failed to start: Unit orvanta.service not found.\n"},
      {"-s", "inactive", "", "failed", 1, "Starting up Orvanta.\nOrvanta failed to start.\n"},
      {"-e", "active", "", "", 0, "Stopping Orvanta.\nOrvanta stopped.\n"},
      {"-e", "inactive", "", "", 0, "Orvanta is not running.\n"},
      {"-e", "active", "fail-stop", "", 1, "Stopping Orvanta.\nOrvanta failed to stop.\n"},
      {"-e", "active", "fail-show", "", 1,
       "Unable to stop Orvanta - systemctl show --property=ActiveState --value orvanta.service "
       "failed with exit code 5: Unit orvanta.service not found.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args + " " + c.stateBefore + " " + c.failFile + " " + c.startState);
    ASSERT_EQ(std::system(("find " + m_stubDir + " -maxdepth 1 -type f -delete").c_str()), 0);
    WriteFile(m_stubDir + "/state", c.stateBefore + "\n");
    if (!c.failFile.empty()) WriteFile(m_stubDir + "/" + c.failFile, "Unit orvanta.service not found.\n");
    if (!c.startState.empty()) WriteFile(m_stubDir + "/start-state", c.startState + "\n");
    std::rewind(m_out);
    ASSERT_EQ(ftruncate(fileno(m_out), 0), 0);
    TServiceHost::TOptions options = Options();
    options.progressInterval = 10s;  // exact texts: no progress dot on a slow machine
    TTavrixService service({}, options);
    Args args({c.args});
    EXPECT_EQ(service.ProcessCommandLine(args.argc(), args.argv()), c.exitCode);
    EXPECT_EQ(Printed(), c.printed);
  }
}

TEST_F(ServiceHostFixture, SlowStartPrintsADotPerInterval) {
  WriteFile(m_stubDir + "/delay", "0.45\n");
  TTavrixService service({}, Options());
  EXPECT_TRUE(service.StartService());
  const std::string printed = Printed();
  EXPECT_EQ(printed.rfind("Starting up Orvanta...", 0), 0u) << printed;
  EXPECT_NE(printed.find(".\nOrvanta started.\n"), std::string::npos) << printed;
}

}  // namespace
}  // namespace ov
