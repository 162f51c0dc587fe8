#include "actions/TCommandExecutor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "actions/CommandExecutors.h"
#include "platform/ChildProcess.h"
#include "platform/DetachedProcess.h"
#include "testing/TActionThreadCore.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kGroup = 3;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// This process's children, from /proc: every one, or only those that ended and wait to be
// reaped.
std::set<std::string> Children(bool zombiesOnly) {
  std::set<std::string> children;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    std::string ppid;
    fields >> state >> ppid;
    if ((state == "Z" || !zombiesOnly) && ppid == parent) {
      children.insert(entry.path().filename().string());
    }
  }
  return children;
}

// Local commands: started from their argument vector, never through a shell, never waited
// for; each leaves one log line.
class TCommandExecutorTest : public TActionThreadCore {
 protected:
  void SetUp() override {
    MakeCore(false);
    m_script = m_root.File("record.sh");
    // Each argument on a line of its own into "argv" (renamed into place when complete).
    std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                            << m_root.File("argv.part") << "\"\nmv \"" << m_root.File("argv.part")
                            << "\" \"" << m_root.File("argv") << "\"\n";
    chmod(m_script.c_str(), 0700);
  }

  static std::unique_ptr<TWindowsCommandJob> Job(const std::string& command,
                                                 const std::vector<std::string>& arguments) {
    auto job = std::make_unique<TWindowsCommandJob>(kGroup);
    job->command = TString(command);
    for (const std::string& argument : arguments) job->arguments.Add(TString(argument));
    return job;
  }
  void Run(const TWindowsCommandJob& job) {
    TCommandExecutor(Context(), m_reaper).ExecuteWindowsCommandJob(job);
  }

  // The lines of the jobs' group only (the manager's own start and stop lines left out).
  Lines JobMessages() const {
    Lines lines;
    for (const std::string& line : Messages()) {
      if (line.rfind("3: ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  platform::ChildReaper m_reaper;
  std::string m_script;
};

TEST_F(TCommandExecutorTest, EachValueArrivesAsOneLiteralArgument) {
  Run(*Job(m_script, {"'; touch x; '", "$(id)", "a b"}));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_root.File("argv")); }, kWait));
  EXPECT_EQ(ReadFile(m_root.File("argv")), "'; touch x; '\n$(id)\na b\n");
  EXPECT_EQ(Messages(), Lines{"3: Executed windows command " + m_script});
  // The quoted shell text ran nowhere: no file "x" in the working folder.
  EXPECT_FALSE(std::filesystem::exists(m_root.File("x")));
  EXPECT_TRUE(WaitUntil([&] { return m_reaper.GetPendingCount() == 0; }, kWait));
}

TEST_F(TCommandExecutorTest, AProgramThatCannotStartIsLoggedWithTheSystemText) {
  std::ofstream(m_root.File("report.txt")) << "a document, no program\n";
  static const struct {
    const char* name;
    std::string command;
    std::string reason;
  } kCases[] = {
      {"missing path", "/nonexistent/alarm-script", "No such file or directory"},
      {"missing on PATH", "ov-no-such-program", "No such file or directory"},
      {"empty", "", "No such file or directory"},
      // A service has no desktop to open a document with.
      {"document", "report.txt", "Permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string command = c.command == "report.txt" ? m_root.File("report.txt") : c.command;
    const size_t before = Messages().size();
    Run(*Job(command, {"x"}));
    const Lines all = Messages();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back(), "3: Error executing windows command " + command + ", " + c.reason);
  }
  // The next command still starts.
  Run(*Job(m_script, {"next"}));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_root.File("argv")); }, kWait));
  EXPECT_EQ(ReadFile(m_root.File("argv")), "next\n");
}

TEST_F(TCommandExecutorTest, QuickCommandsLeaveNoZombieAndAWaitedChildIsNotTaken) {
  // Earlier cases' reapers may have gone before their last child ended: such a child, running
  // or ended, is theirs, not this case's.
  const std::set<std::string> before = Children(false);
  // A child waited for elsewhere in the process while the commands start and end.
  platform::Error waited;
  std::thread runner(
      [&] { waited = platform::ChildProcess::Run({"sh", "-c", "sleep 0.3; exit 7"}); });
  for (int i = 0; i < 100; ++i) Run(*Job("true", {}));
  runner.join();
  EXPECT_EQ(waited.Code(), 7) << waited.Text();
  EXPECT_EQ(Messages().size(), 100u);
  ASSERT_TRUE(WaitUntil([&] { return m_reaper.GetPendingCount() == 0; }, kWait));
  std::set<std::string> left = Children(true);
  for (const std::string& pid : before) left.erase(pid);
  EXPECT_TRUE(left.empty()) << left.size() << " zombies left";
}

TEST_F(TCommandExecutorTest, TheActionThreadRunsCommandJobsThroughTheRegisteredExecutors) {
  m_core->Shutdown();
  m_core.reset();
  m_factory.recordJobs = false;
  MakeCore(false);
  RegisterCommandExecutors(Thread(), Context());
  StartThread();
  m_core->GetActionContext().QueueActionJob(Job(m_script, {"from the queue"}));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_root.File("argv")); }, kWait));
  EXPECT_EQ(ReadFile(m_root.File("argv")), "from the queue\n");
  ASSERT_TRUE(WaitUntil([&] { return !JobMessages().empty(); }, kWait));
  EXPECT_EQ(JobMessages(), Lines{"3: Executed windows command " + m_script});
}

}  // namespace
}  // namespace ov
