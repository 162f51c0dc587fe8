#include "platform/ChildProcess.h"

#include <signal.h>

#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcessTest, CollectsOutputAndExitCode) {
  static const struct {
    std::vector<std::string> argv;
    int exitCode;
    std::string output;
    std::string errorOutput;
  } kCases[] = {
      {{"true"}, 0, "", ""},
      {{"false"}, 1, "", ""},
      {{"echo", "two words", "$HOME", ";ls"}, 0, "two words $HOME ;ls\n", ""},
      {{"sh", "-c", "echo out; echo err >&2; exit 3"}, 3, "out\n", "err\n"},
      {{"sh", "-c", "kill -9 $$"}, 128 + 9, "", ""},
      {{"cat"}, 0, "", ""},  // standard input is /dev/null, so cat ends at once
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argv[0]);
    ChildProcess child;
    ASSERT_FALSE(child.Start(c.argv));
    child.Wait();
    EXPECT_EQ(child.ExitCode(), c.exitCode);
    EXPECT_EQ(child.Output(), c.output);
    EXPECT_EQ(child.ErrorOutput(), c.errorOutput);
  }
}

TEST(ChildProcessTest, MissingProgramIsAnErrorNamingIt) {
  ChildProcess child;
  const Error error = child.Start({"/nonexistent/orvanta-tool"});
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), ENOENT);
  EXPECT_NE(error.Text().find("posix_spawn /nonexistent/orvanta-tool"), std::string::npos);
}

TEST(ChildProcessTest, WaitTimesOutWhileTheChildRuns) {
  ChildProcess child;
  ASSERT_FALSE(child.Start({"sleep", "30"}));
  EXPECT_FALSE(child.Wait(50ms));
  // The destructor kills and reaps the child.
}

TEST(ChildProcessTest, OutputIsReadableWhileTheChildRunsAndSignalsReachIt) {
  ChildProcess child;
  ASSERT_FALSE(child.Start({"sh", "-c", "echo ready; exec sleep 30"}));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (child.OutputSoFar() != "ready\n" && std::chrono::steady_clock::now() < deadline) {
    child.Wait(10ms);
  }
  EXPECT_EQ(child.OutputSoFar(), "ready\n");
  EXPECT_GT(child.Pid(), 0);
  ASSERT_FALSE(child.Signal(SIGTERM));
  ASSERT_TRUE(child.Wait(10s));
  EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
  EXPECT_EQ(child.Signal(SIGTERM).Code(), ESRCH);
}

TEST(ChildProcessTest, RunReportsTheLastErrorLine) {
  std::string output;
  EXPECT_FALSE(ChildProcess::Run({"echo", "fine"}, &output));
  EXPECT_EQ(output, "fine\n");
  const Error error = ChildProcess::Run({"sh", "-c", "echo first >&2; echo 'Unit x not found.' >&2; exit 5"});
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), 5);
  EXPECT_NE(error.Text().find("failed with exit code 5: Unit x not found."), std::string::npos)
      << error.Text();
}

}  // namespace
}  // namespace ov::platform
