#include "statistics/TStatisticsAverager.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr float kNo = TStatSample::kNoValue;
constexpr uint32_t kT = 1700000000;

struct TInput {
  uint32_t time;
  float value;
};

// Feeds the values in order; returns every sample emitted, taking the outputs after each value
// as the collection does.
std::vector<TSample> Feed(TStatisticsAverager& averager, const std::vector<TInput>& inputs) {
  std::vector<TSample> emitted;
  for (const TInput& input : inputs) {
    const bool waiting = averager.Add(input.time, input.value);
    EXPECT_EQ(waiting, averager.GetOutputCount() > 0);
    for (int i = 0; i < averager.GetOutputCount(); ++i) {
      emitted.push_back({averager.GetOutput(i).time, averager.GetOutput(i).value});
    }
    averager.ClearOutputs();
  }
  return emitted;
}

TEST(TStatisticsAveragerTest, EmitsAsTheTableSays) {
  static const struct {
    const char* name;
    uint16_t interval;
    bool passThrough;
    std::vector<TInput> inputs;
    std::vector<TSample> outputs;
  } kCases[] = {
      {"nothing before the interval ends", 60, false,
       {{kT, 1.0f}, {kT + 20, 2.0f}, {kT + 59, 3.0f}}, {}},
      {"the average stamped with the interval's start", 60, false,
       {{kT, 1.0f}, {kT + 20, 2.0f}, {kT + 40, 6.0f}, {kT + 60, 10.0f}},
       {{kT, 3.0f}}},
      {"no value after three values within a minute", 60, false,
       {{kT, 1.0f}, {kT + 10, 2.0f}, {kT + 20, 6.0f}, {kT + 30, kNo}},
       {{kT, 3.0f}, {kT + 30, kNo}}},
      {"the next value after a marker starts a new interval", 60, false,
       {{kT, 1.0f}, {kT + 30, kNo}, {kT + 40, 4.0f}, {kT + 99, 8.0f}, {kT + 100, 9.0f}},
       {{kT, 1.0f}, {kT + 30, kNo}, {kT + 40, 6.0f}}},
      {"a marker with nothing collected", 60, false, {{kT, kNo}}, {{kT, kNo}}},
      {"pass-through emits every value", 60, true,
       {{kT, 1.0f}, {kT + 1, 3.0f}, {kT + 2, -20000.0f}, {kT + 3, 2.0f}},
       {{kT, 1.0f}, {kT + 1, 3.0f}, {kT + 2, -20000.0f}, {kT + 3, 2.0f}}},
      {"pass-through keeps the marker", 60, true, {{kT, kNo}}, {{kT, kNo}}},
      {"storage: 299 s after the start emits nothing", 300, false,
       {{kT, 2.0f}, {kT + 299, 4.0f}}, {}},
      {"storage: 300 s after the start emits the average", 300, false,
       {{kT, 2.0f}, {kT + 299, 4.0f}, {kT + 300, 7.0f}}, {{kT, 3.0f}}},
      {"a value stamped before the start closes the interval", 60, false,
       {{kT, 2.0f}, {kT - 1, 4.0f}}, {{kT, 2.0f}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsAverager averager(c.interval);
    averager.SetPassThrough(c.passThrough);
    ExpectSamples(Feed(averager, c.inputs), c.outputs);
  }
}

TEST(TStatisticsAveragerTest, OutputsStillWaitingBlockTheNextValue) {
  TStatisticsAverager averager(60);
  averager.SetPassThrough(true);
  EXPECT_TRUE(averager.Add(kT, 1.0f));
  EXPECT_TRUE(averager.Add(kT + 1, 2.0f));
  ASSERT_EQ(averager.GetOutputCount(), 1);
  EXPECT_EQ(averager.GetOutput(0).time, kT);
  EXPECT_FLOAT_EQ(averager.GetOutput(0).value, 1.0f);
}

TEST(TStatisticsAveragerTest, StartsEmptyWithItsInterval) {
  const TStatisticsAverager minute;
  EXPECT_EQ(minute.GetInterval(), 60);
  EXPECT_EQ(minute.GetCount(), 0u);
  EXPECT_EQ(minute.GetOutputCount(), 0);
  EXPECT_FALSE(minute.IsPassThrough());
}

}  // namespace
}  // namespace ov
