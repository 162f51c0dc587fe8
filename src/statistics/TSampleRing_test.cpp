#include "statistics/TSampleRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace ov {
namespace {

std::vector<uint32_t> Times(const TSampleRing& ring) {
  std::vector<uint32_t> times;
  ring.ForEach([&times](const TStatSample& sample) { times.push_back(sample.time); });
  return times;
}

// Each case appends and drops in rounds and checks the ring against a std::deque at every
// step: order, back, indexing and size, across the wrap of the block and its growth.
TEST(TSampleRingTest, KeepsOrderAcrossWrapAndGrowth) {
  static const struct {
    const char* name;
    int rounds;
    int pushesPerRound;
    int popsPerRound;
  } kCases[] = {
      {"one sample", 1, 1, 0},
      {"the start's mark, then a day of minutes", 1, 1441, 0},
      {"a full day sliding (one in, one out)", 3000, 1, 1},
      {"pairs in, one out: growth while wrapped", 400, 2, 1},
      {"bursts past the full block", 5, 1500, 1490},
      {"everything dropped, then refilled", 4, 7, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSampleRing ring;
    std::deque<uint32_t> model;
    uint32_t next = 1;
    for (int round = 0; round < c.rounds; ++round) {
      for (int i = 0; i < c.pushesPerRound; ++i) {
        ring.push_back(TStatSample{next, static_cast<float>(next) / 2});
        model.push_back(next++);
        ASSERT_EQ(ring.back().time, model.back());
        ASSERT_FLOAT_EQ(ring.back().value, static_cast<float>(model.back()) / 2);
      }
      for (int i = 0; i < c.popsPerRound && !model.empty(); ++i) {
        ring.pop_front();
        model.pop_front();
      }
      ASSERT_EQ(ring.size(), model.size());
      ASSERT_EQ(ring.empty(), model.empty());
      if (!model.empty()) {
        ASSERT_EQ(ring[0].time, model.front());
        ASSERT_EQ(ring[ring.size() - 1].time, model.back());
      }
    }
    EXPECT_EQ(Times(ring), std::vector<uint32_t>(model.begin(), model.end()));
  }
}

// The block is taken at the first sample and stops doubling at a day's bound.
TEST(TSampleRingTest, TakesItsBlockAtTheFirstSampleAndStopsDoublingAtADay) {
  TSampleRing ring;
  EXPECT_EQ(ring.capacity(), 0u);
  ring.push_back(TStatSample{1, 1.0f});
  EXPECT_EQ(ring.capacity(), 2u);
  for (uint32_t t = 2; t <= 1441; ++t) ring.push_back(TStatSample{t, 1.0f});
  EXPECT_EQ(ring.capacity(), TSampleRing::kFullBlock);
  // A day sliding on stays in the block.
  for (uint32_t t = 1442; t < 10000; ++t) {
    ring.push_back(TStatSample{t, 1.0f});
    ring.pop_front();
  }
  EXPECT_EQ(ring.capacity(), TSampleRing::kFullBlock);
  EXPECT_EQ(ring.size(), 1441u);
  EXPECT_EQ(ring[0].time, 10000u - 1441u);
}

}  // namespace
}  // namespace ov
