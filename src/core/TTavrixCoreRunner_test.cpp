#include "core/TTavrixCoreRunner.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core/TTavrixService.h"
#include "platform/Thread.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

TEST(TTavrixCoreRunnerTest, ServiceRunsTheRealManagerUntilStopped) {
  TTempDir root;
  TCallRecorder recorder;
  TRecordingCoreFactory factory(recorder);
  TServiceHost::TOptions options;
  options.rootFolder = root.Path();
  TTavrixService managed(MakeTavrixCoreFactory(factory), options);

  platform::Thread run("service", [&] { managed.Run(0, nullptr); });
  ASSERT_EQ(run.Start(), 0);
  ASSERT_TRUE(recorder.WaitFor("web server: start", 1, 10000ms));
  ASSERT_TRUE(recorder.WaitFor("action thread: run", 1, 10000ms));
  EXPECT_TRUE(managed.HasCore());
  EXPECT_FALSE(run.Join(100ms));

  managed.Stop();
  ASSERT_TRUE(run.Join(10s));
  EXPECT_EQ(recorder.Count("web server: stop"), 1);
  EXPECT_EQ(recorder.Count("action thread: destroy"), 1);
  EXPECT_EQ(recorder.Count("setup guide: destroy"), 1);
  EXPECT_FALSE(managed.HasCore());
}

}  // namespace
}  // namespace ov
