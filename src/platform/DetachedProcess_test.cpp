#include "platform/DetachedProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "testing/TTempDir.h"
#include "testing/WaitUntil.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A script that writes each of its arguments on a line of its own into the file "argv"
// beside it (a partial file first, renamed when complete).
std::string WriteRecorder(const TTempDir& dir) {
  const std::string script = dir.File("record.sh");
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                        << dir.File("argv.part") << "\"\nmv \"" << dir.File("argv.part")
                        << "\" \"" << dir.File("argv") << "\"\n";
  chmod(script.c_str(), 0700);
  return script;
}

// Whether the process is there, collected or not.
bool Exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(ChildReaperTest, ArgumentsArriveAsTheyAreWithoutAShell) {
  TTempDir dir;
  const std::string script = WriteRecorder(dir);
  ChildReaper reaper;
  const std::vector<std::string> values = {"'; touch x; '", "$(id)", "a b", "", "`id`"};
  std::vector<std::string> argv = {script};
  argv.insert(argv.end(), values.begin(), values.end());
  ASSERT_FALSE(reaper.StartDetached(argv));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir.File("argv")); }, 10s));
  EXPECT_EQ(ReadFile(dir.File("argv")), "'; touch x; '\n$(id)\na b\n\n`id`\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
  EXPECT_TRUE(WaitUntil([&] { return reaper.GetPendingCount() == 0; }, 10s));
}

TEST(ChildReaperTest, AProgramThatCannotStartGivesTheSystemText) {
  TTempDir dir;
  const std::string document = dir.File("report.txt");
  std::ofstream(document) << "not a program\n";
  static const struct {
    std::string program;
    std::string reason;
  } kCases[] = {
      {"/nonexistent/tool", "No such file or directory"},
      {"ov-no-such-program", "No such file or directory"},
      {document, "Permission denied"},
  };
  ChildReaper reaper;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    const Error error = reaper.StartDetached({c.program, "x"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error.Reason(), c.reason);
    EXPECT_NE(error.Text().find(c.program), std::string::npos) << error.Text();
  }
  EXPECT_EQ(reaper.GetPendingCount(), 0u);
}

TEST(ChildReaperTest, QuickCommandsLeaveNoZombieAndAWaitedChildKeepsItsCode) {
  ChildReaper reaper;
  // A child of this process that ChildProcess waits for while the reaper works: its exit code
  // must reach Run, not be taken by the reaper.
  Error waited;
  std::thread runner([&] { waited = ChildProcess::Run({"sh", "-c", "sleep 0.3; exit 7"}); });
  std::vector<pid_t> pids;
  for (int i = 0; i < 100; ++i) {
    pid_t pid = -1;
    ASSERT_FALSE(reaper.StartDetached({"true"}, &pid));
    pids.push_back(pid);
  }
  runner.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited.Code(), 7) << waited.Text();
  ASSERT_TRUE(WaitUntil([&] { return reaper.GetPendingCount() == 0; }, 20s));
  for (pid_t pid : pids) {
    // Collected: the process table holds no entry for it any more (a reused id aside, which
    // would not be a zombie).
    if (Exists(pid)) {
      const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
      const std::size_t close = stat.rfind(')');
      ASSERT_NE(close, std::string::npos);
      EXPECT_NE(stat.substr(close + 2, 1), "Z") << stat;
    }
  }
}

TEST(ChildReaperTest, ACommandOutlivesTheWaitAndIsCollectedWhenItEnds) {
  TTempDir dir;
  ChildReaper reaper;
  pid_t pid = -1;
  ASSERT_FALSE(reaper.StartDetached({"sh", "-c", "sleep 0.5; touch '" + dir.File("done") + "'"},
                                    &pid));
  EXPECT_EQ(reaper.GetPendingCount(), 1u);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir.File("done")); }, 10s));
  EXPECT_TRUE(WaitUntil([&] { return reaper.GetPendingCount() == 0; }, 10s));
  EXPECT_TRUE(WaitUntil([&] { return !Exists(pid); }, 10s));
}

}  // namespace
}  // namespace ov::platform
