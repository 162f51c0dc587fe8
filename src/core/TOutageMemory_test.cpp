#include "core/TOutageMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

// The tests under way at each tick's start, and the ticks at which the memory goes back.
struct TCase {
  const char* name;
  std::vector<int> underWay;
  std::vector<int> returns;
};

TEST(TOutageMemoryTest, ReturnsOnceAnOutagesTestsHaveGone) {
  const TCase cases[] = {
      {"no outage: a few tests left over now and then", {0, 12, 3, 900, 40, 0, 999, 0}, {}},
      {"an outage that ends, its last tests a tick later",
       {0, 800, 6000, 11000, 11200, 10900, 7000, 2900, 2700, 400, 0}, {8, 9}},
      {"it ends in two steps: the rest of its tests go back too",
       {0, 11000, 11000, 2000, 1900, 300, 0}, {3, 5}},
      {"the outage goes on: nothing returns", {0, 5000, 9000, 9000, 8000, 7000, 9000}, {}},
      {"two outages, one after the other", {4000, 4000, 900, 0, 0, 3000, 3100, 700, 0}, {2, 7}},
      {"just the threshold", {1000, 250}, {1}},
      {"just under it", {999, 0}, {}},
  };
  for (const TCase& test : cases) {
    TOutageMemory memory;
    std::vector<int> returns;
    for (size_t tick = 0; tick < test.underWay.size(); ++tick) {
      if (memory.Look(test.underWay[tick])) returns.push_back(static_cast<int>(tick));
    }
    EXPECT_EQ(returns, test.returns) << test.name;
  }
}

}  // namespace
}  // namespace ov
