#include "platform/ProcessFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace ov::platform {
namespace {

TEST(ProcessFiguresTest, OwnFiguresFollowThisProcess) {
  ProcessFigures before;
  ASSERT_FALSE(ReadOwnProcessFigures(before));
  EXPECT_GT(before.workingSetBytes, 1024u * 1024u);
  EXPECT_GE(before.peakWorkingSetBytes, before.workingSetBytes);
  EXPECT_GE(before.threadCount, 1u);
  EXPECT_GE(before.runSeconds, 0.0);
  EXPECT_GE(before.cpuSeconds, 0.0);

  // One more thread shows in the count while it lives.
  Event release(Event::Mode::kManualReset);
  std::thread extra([&release] { release.Wait(); });
  ProcessFigures during;
  ASSERT_FALSE(ReadOwnProcessFigures(during));
  release.Set();
  extra.join();
  // At least: a sanitizer may start a helper thread of its own with the first new thread.
  EXPECT_GE(during.threadCount, before.threadCount + 1);
}

TEST(ProcessFiguresTest, HostMemoryAndProcessList) {
  HostMemory memory;
  ASSERT_FALSE(ReadHostMemory(memory));
  EXPECT_GT(memory.availableBytes, 0u);
  EXPECT_GE(memory.swapTotalBytes, memory.swapFreeBytes);

  std::vector<std::string> names;
  ASSERT_FALSE(ListProcessNames(names));
  ASSERT_FALSE(names.empty());
  // The test program itself is among them (comm keeps the first 15 characters).
  EXPECT_NE(std::find(names.begin(), names.end(), std::string("ov_platform_tes")), names.end());
}

}  // namespace
}  // namespace ov::platform
