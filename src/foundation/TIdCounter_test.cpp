#include "foundation/TIdCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ov {
namespace {

TEST(TIdCounterTest, ContinuesAboveLoadedIds) {
  TIdCounter counter;
  EXPECT_EQ(counter.NextId(), 1u);
  static const struct {
    uint32_t loaded;
    uint32_t current;
  } kLoads[] = {{7, 7}, {12, 12}, {3, 12}, {12, 12}};
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.loaded);
    counter.Raise(load.loaded);
    EXPECT_EQ(counter.GetCurrent(), load.current);
  }
  EXPECT_EQ(counter.NextId(), 13u);
  EXPECT_EQ(counter.NextId(), 14u);
}

TEST(TIdCounterTest, IdsAreUniqueAcrossThreads) {
  TIdCounter counter;
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ids[static_cast<size_t>(t)].push_back(counter.NextId());
    });
  }
  for (auto& t : threads) t.join();
  std::vector<bool> seen(kThreads * kEach + 1, false);
  for (const auto& list : ids) {
    for (uint32_t id : list) {
      ASSERT_GE(id, 1u);
      ASSERT_LE(id, static_cast<uint32_t>(kThreads * kEach));
      EXPECT_FALSE(seen[id]);
      seen[id] = true;
    }
  }
  EXPECT_EQ(&GetIdCounter(), &GetIdCounter());
}

}  // namespace
}  // namespace ov
