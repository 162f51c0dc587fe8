#include "clients/perf/PerfCounterValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/PerfTestBlocks.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

using namespace perf_test;

// Two samples: raw values 1000 -> 1600, bases 50 -> 70, block time 10000 -> 12000 at 1000
// per second, 100-ns time 0 -> 4000, object time 300 -> 700 at 100 per second.
TPerfSample First(uint32_t type) {
  TPerfSample s;
  s.type = type;
  s.value = 1000;
  s.base = 50;
  s.perfTime = 10000;
  s.perfFreq = 1000;
  s.perfTime100nSec = 0;
  s.objectPerfTime = 3000;
  s.objectPerfFreq = 100;
  return s;
}
TPerfSample Second(uint32_t type) {
  TPerfSample s = First(type);
  s.value = 1600;
  s.base = 70;
  s.perfTime = 12000;
  s.perfTime100nSec = 4000;
  s.objectPerfTime = 3400;
  return s;
}

TEST(PerfCounterValueTest, TheTypeTable) {
  // D = 600, B = 20, T = 2000, N = 4000, O = 400, F = 1000, V1 = 1000, B1 = 50, OF = 100.
  static const struct {
    uint32_t type;
    const char* name;
    const char* unit;  // "(unchanged)" keeps the caller's
    double value;
  } kCases[] = {
      {0x00000000, "PERF_COUNTER_RAWCOUNT_HEX", "(unchanged)", 1000},
      {0x00000100, "PERF_COUNTER_LARGE_RAWCOUNT_HEX", "(unchanged)", 1000},
      {0x00010000, "PERF_COUNTER_RAWCOUNT", "(unchanged)", 1000},
      {0x00010100, "PERF_COUNTER_LARGE_RAWCOUNT", "(unchanged)", 1000},
      {0x00400400, "PERF_COUNTER_DELTA", "(unchanged)", 600},
      {0x00400500, "PERF_COUNTER_LARGE_DELTA", "(unchanged)", 600},
      {0x00410400, "PERF_SAMPLE_COUNTER", "(unchanged)", 300},
      {0x00450400, "PERF_COUNTER_QUEUELEN_TYPE", "(unchanged)", 0.3},
      {0x00450500, "PERF_COUNTER_LARGE_QUEUELEN_TYPE", "(unchanged)", 0.3},
      {0x00550500, "PERF_COUNTER_100NS_QUEUELEN_TYPE", "(unchanged)", 0.15},
      {0x00650500, "PERF_COUNTER_OBJ_TIME_QUEUELEN_TYPE", "(unchanged)", 1.5},
      {0x10410400, "PERF_COUNTER_COUNTER", "/Sec", 300},
      {0x10410500, "PERF_COUNTER_BULK_COUNT", "/Sec", 300},
      {0x20020400, "PERF_RAW_FRACTION", "%", 2000},
      {0x20020500, "PERF_LARGE_RAW_FRACTION", "(unchanged)", 2000},
      {0x20410500, "PERF_COUNTER_TIMER", "%", 30},
      {0x20510500, "PERF_100NSEC_TIMER", "%", 15},
      {0x20570500, "PERF_PRECISION_100NS_TIMER", "%", 3000},
      {0x20610500, "PERF_OBJ_TIME_TIMER", "%", 150},
      {0x20C20400, "PERF_SAMPLE_FRACTION", "%", 3000},
      {0x21410500, "PERF_COUNTER_TIMER_INV", "%", 70},
      {0x21510500, "PERF_100NSEC_TIMER_INV", "%", 85},
      {0x22410500, "PERF_COUNTER_MULTI_TIMER", "%", 600},
      {0x22510500, "PERF_100NSEC_MULTI_TIMER", "%", 300},
      {0x23410500, "PERF_COUNTER_MULTI_TIMER_INV", "%", -500},
      {0x23510500, "PERF_100NSEC_MULTI_TIMER_INV", "%", -200},
      {0x30020400, "PERF_AVERAGE_TIMER", "Sec", 0.03},
      {0x30240500, "PERF_ELAPSED_TIME", "Sec", 20},
      {0x40020500, "PERF_AVERAGE_BULK", "(unchanged)", 30},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString name;
    GetCounterTypeName(c.type, name);
    EXPECT_EQ(name, TString(c.name));
    double value = 0;
    TString unit("(unchanged)");
    ASSERT_TRUE(ComputeCounterValue(value, unit, First(c.type), Second(c.type)));
    EXPECT_NEAR(value, c.value, 1e-9 * std::fabs(c.value) + 1e-12);
    EXPECT_EQ(unit, TString(c.unit));
  }
}

TEST(PerfCounterValueTest, EachZeroDivisorGivesFalse) {
  enum Zero { kT, kF, kN, kO, kB, kB1, kElapsed, kOF };
  static const struct {
    uint32_t type;
    Zero zero;
  } kCases[] = {
      {0x00410400, kT},  {0x00410400, kF},  {0x00450400, kT},  {0x00450500, kT},
      {0x00550500, kN},  {0x00650500, kO},  {0x10410400, kT},  {0x10410400, kF},
      {0x10410500, kT},  {0x10410500, kF},  {0x20020400, kB1}, {0x20020500, kB1},
      {0x20410500, kT},  {0x20510500, kN},  {0x20570500, kB},  {0x20610500, kO},
      {0x20C20400, kB},  {0x21410500, kT},  {0x21510500, kN},  {0x22410500, kF},
      {0x22410500, kB1}, {0x22410500, kT},  {0x22510500, kF},  {0x22510500, kB1},
      {0x22510500, kN},  {0x23410500, kF},  {0x23410500, kB1}, {0x23410500, kT},
      {0x23510500, kF},  {0x23510500, kB1}, {0x23510500, kN},  {0x30020400, kF},
      {0x30020400, kB},  {0x30240500, kElapsed}, {0x30240500, kOF}, {0x40020500, kB},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << " zero " << c.zero);
    TPerfSample first = First(c.type);
    TPerfSample second = Second(c.type);
    switch (c.zero) {
      case kT: second.perfTime = first.perfTime; break;
      case kF: first.perfFreq = 0; break;
      case kN: second.perfTime100nSec = first.perfTime100nSec; break;
      case kO: second.objectPerfTime = first.objectPerfTime; break;
      case kB: second.base = first.base; break;
      case kB1: first.base = 0; break;
      case kElapsed: first.value = first.objectPerfTime; break;
      case kOF: first.objectPerfFreq = 0; break;
    }
    double value = 12.5;
    TString unit("kept");
    EXPECT_FALSE(ComputeCounterValue(value, unit, first, second));
    EXPECT_EQ(value, 12.5);
    if (c.type != 0x30240500) {
      EXPECT_EQ(unit, TString("kept"));
    }
  }
}

TEST(PerfCounterValueTest, UnsupportedTypesGiveMinus42AndTheirName) {
  static const struct {
    uint32_t type;
    const char* name;
  } kCases[] = {{0x00000B00, "PERF_COUNTER_TEXT"},
                {0x20470500, "PERF_PRECISION_SYSTEM_TIMER"},
                {0x20670500, "PERF_PRECISION_OBJECT_TIMER"},
                {0x40000200, "PERF_COUNTER_NODATA"},
                {0x40030401, "PERF_SAMPLE_BASE"},
                {0x40030402, "PERF_AVERAGE_BASE"},
                {0x40030403, "PERF_RAW_BASE"},
                {0x40030500, "PERF_LARGE_RAW_BASE"},
                {0x42030500, "PERF_COUNTER_MULTI_BASE"},
                {0x80000000, "PERF_COUNTER_HISTOGRAM_TYPE"},
                {0x12345678, "Unknown"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString name;
    GetCounterTypeName(c.type, name);
    EXPECT_EQ(name, TString(c.name));
    double value = 0;
    TString unit("kept");
    EXPECT_FALSE(ComputeCounterValue(value, unit, First(c.type), Second(c.type)));
    EXPECT_EQ(value, -42.0);
  }
}

// A host whose blocks the test builds: one object "Processor" with instances, one "Memory"
// without, each block a second later than the one before.
struct TSampledHost : TSourceAndHost {
  TSampledHost(uint32_t type, std::vector<uint64_t> values, std::vector<uint64_t> bases)
      : TSourceAndHost(std::vector<std::vector<uint8_t>>()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int64_t t = 1000000 * static_cast<int64_t>(i);
      platform::PerfBlockBuilder builder(t, 1000000, t * 10);
      builder.AddObject(kProcessor,
                        {{kProcessorTime, type, 8}, {kUsage, platform::kPerfRawBase, 8}}, true);
      builder.AddInstance("0", {values[i], bases[i]});
      builder.AddInstance("_Total", {values[i], bases[i]});
      builder.AddObject(kMemory, {{kAvailableBytes, type, 8}, {kLast, type, 4}}, false);
      builder.SetValues({values[i], values[i]});
      source->QueueBlock(builder.Finish());
    }
  }
  bool Get(double& value, TString& unit, TString& typeName, const char* object,
           const char* counter, const char* instance) {
    const TString instanceName(instance == nullptr ? "" : instance);
    return PerfGetCounterValue(value, unit, object, counter,
                               instance == nullptr ? nullptr : &instanceName, typeName,
                               host.Get(), "server", clock);
  }
  TFakeClock clock;
};

TEST(PerfCounterValueTest, SampledTwiceByTheTypeBits) {
  // An inverse timer: idle 2,500,000 of 10,000,000 100-ns units busy 75%.
  TSampledHost timer(0x21510500, {1000, 2501000}, {0, 0});
  double value = 0;
  TString unit("none");
  TString typeName;
  ASSERT_TRUE(timer.Get(value, unit, typeName, "Processor", "% Processor Time", "_Total"));
  EXPECT_DOUBLE_EQ(value, 75.0);
  EXPECT_EQ(unit, TString("%"));
  EXPECT_EQ(typeName, TString("PERF_100NSEC_TIMER_INV"));
  EXPECT_EQ(timer.source->GetQueries(), 4);  // two snapshots, each asked twice for room
  EXPECT_EQ(timer.clock.SleptMilliseconds(), 1000);

  // A raw count is sampled twice too (its type has bit 0x00010000), and gives the first.
  TSampledHost raw(0x00010100, {7, 9}, {0, 0});
  unit = "none";
  ASSERT_TRUE(raw.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(unit, TString("none"));
  EXPECT_EQ(raw.clock.SleptMilliseconds(), 1000);

  // A hex raw count is sampled once.
  TSampledHost hex(0x00000100, {7, 9}, {0, 0});
  ASSERT_TRUE(hex.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_EQ(hex.clock.SleptMilliseconds(), 0);

  // A rate per second.
  TSampledHost rate(0x10410500, {100, 600}, {0, 0});
  ASSERT_TRUE(rate.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_DOUBLE_EQ(value, 500.0);
  EXPECT_EQ(unit, TString("/Sec"));
}

TEST(PerfCounterValueTest, BasesInstancesAndMissingThings) {
  double value = 5;
  TString unit, typeName;
  // A raw fraction with its base counter after it; a base of 0 gives false.
  TSampledHost fraction(0x20020400, {30}, {120});
  ASSERT_TRUE(fraction.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_DOUBLE_EQ(value, 25.0);
  TSampledHost zeroBase(0x20020400, {30}, {0});
  value = 5;
  EXPECT_FALSE(zeroBase.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_EQ(value, 5);

  // The last counter of an object has the base 1.
  TSampledHost last(0x20020400, {30}, {0});
  ASSERT_TRUE(last.Get(value, unit, typeName, "Memory", "Last", nullptr));
  EXPECT_DOUBLE_EQ(value, 3000.0);
  // An object without instances ignores the instance name.
  ASSERT_TRUE(last.Get(value, unit, typeName, "Memory", "Last", "whatever"));

  // An object with instances needs one of its instances.
  TSampledHost withInstances(0x00010100, {3}, {0});
  EXPECT_FALSE(withInstances.Get(value, unit, typeName, "Processor", "% Processor Time", nullptr));
  EXPECT_FALSE(withInstances.Get(value, unit, typeName, "Processor", "% Processor Time", "9"));
  EXPECT_FALSE(withInstances.Get(value, unit, typeName, "Processor", "Nothing", "0"));
  EXPECT_FALSE(withInstances.Get(value, unit, typeName, "Nothing", "% Processor Time", "0"));
  EXPECT_FALSE(PerfGetCounterValue(value, unit, "Processor", "% Processor Time", nullptr,
                                   typeName, nullptr, "server"));

  // An unsupported type: -42 and its name.
  TSampledHost text(0x00000B00, {3}, {0});
  typeName = "";
  EXPECT_FALSE(text.Get(value, unit, typeName, "Processor", "% Processor Time", "0"));
  EXPECT_EQ(value, -42.0);
  EXPECT_EQ(typeName, TString("PERF_COUNTER_TEXT"));
}

}  // namespace
}  // namespace ov
