// ParallelFor: every index runs exactly once, whatever the count.
#include "foundation/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace ov {
namespace {

TEST(ParallelForTest, EveryIndexRunsOnce) {
  static const std::size_t kCounts[] = {0, 1, 2, 7, 8, 9, 1000};
  for (std::size_t count : kCounts) {
    SCOPED_TRACE(std::to_string(count));
    std::vector<std::atomic<int>> runs(count);
    ParallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(1, runs[i].load()) << i;
  }
}

}  // namespace
}  // namespace ov
