// The uptime summary over an agent's status samples.
#include "model/TReportAvailability.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace ov {
namespace {

constexpr uint32_t kFrom = 1700000000;
constexpr uint32_t kDay = 86400;
constexpr float kNo = TStatSample::kNoValue;
constexpr float kStart = TStatSample::kStarted;
constexpr float kStop = TStatSample::kStopped;

struct TSummary {
  std::string up, down, unknown;
  float shares[TReportAvailability::kShareCount];
  uint32_t start, end;
};

// Samples as (offset from kFrom, value).
TSummary Compute(std::initializer_list<std::pair<int, float>> samples, uint32_t to = kFrom + kDay) {
  TReportAvailability record(7);
  for (const auto& [offset, value] : samples) {
    TStatSample sample;
    sample.Set(static_cast<uint32_t>(static_cast<int64_t>(kFrom) + offset), value);
    record.AddSample(sample);
  }
  TString up, down, unknown;
  record.FormatUptimeSummary(up, down, unknown, kFrom, to);
  TSummary summary{up.Str(), down.Str(), unknown.Str(), {}, record.GetPeriodStart(),
                   record.GetPeriodEnd()};
  for (int i = 0; i < TReportAvailability::kShareCount; ++i) summary.shares[i] = record.GetShare(i);
  return summary;
}

TEST(TReportAvailabilityTest, UpAndDownTimeOfMeasuredTimeAndOfThePeriod) {
  const TSummary summary = Compute({{0, 1}, {3600, 1}, {7200, 3}, {10800, 1}});
  EXPECT_EQ(summary.up, "66.67%<br>(8.33% of period)");
  EXPECT_EQ(summary.down, "33.33%<br>(4.17% of period)");
  EXPECT_EQ(summary.unknown, "0.00%<br>(0.00% of period)");
  EXPECT_NEAR(summary.shares[TReportAvailability::kUptimeOfMeasured], 66.6667f, 0.001f);
  EXPECT_NEAR(summary.shares[TReportAvailability::kDowntimeOfPeriod], 4.1667f, 0.001f);
  EXPECT_EQ(summary.start, kFrom);
  EXPECT_EQ(summary.end, kFrom + kDay);
}

TEST(TReportAvailabilityTest, Cases) {
  static const struct {
    const char* name;
    std::initializer_list<std::pair<int, float>> samples;
    const char* up;
    const char* down;
    const char* unknown;
  } kCases[] = {
      // A sample before the period counts from the period start.
      {"before the period", {{-600, 1}, {600, 1}}, "100.00%<br>(0.69% of period)",
       "0.00%<br>(0.00% of period)", "0.00%<br>(0.00% of period)"},
      // Stop at 3600, start at 7200: an hour unknown; the stop closes no uptime, so only the
      // hour after the start counts as up; measured 0..10800.
      {"stopped and started",
       {{0, 1}, {3600, kStop}, {7200, kStart}, {10800, 1}},
       "33.33%<br>(4.17% of period)", "0.00%<br>(0.00% of period)",
       "33.33%<br>(4.17% of period)"},
      // A gap after alarms closes no downtime; the time from the gap on is unknown.
      {"gap after alarms",
       {{0, 3}, {3600, 3}, {7200, kNo}, {10800, 1}},
       "0.00%<br>(0.00% of period)", "33.33%<br>(4.17% of period)",
       "33.33%<br>(4.17% of period)"},
      // A gap after ok values closes the uptime up to the gap.
      {"gap after ok",
       {{0, 1}, {3600, kNo}, {7200, 1}},
       "50.00%<br>(4.17% of period)", "0.00%<br>(0.00% of period)",
       "50.00%<br>(4.17% of period)"},
      {"one sample only", {{600, 1}}, "n/a", "n/a", "n/a"},
      {"no samples", {}, "n/a", "n/a", "n/a"},
      {"markers only", {{0, kStart}, {600, kNo}, {1200, kStop}}, "n/a", "n/a", "n/a"},
      // Samples after the period's end are not read.
      {"after the end", {{0, 1}, {3600, 1}, {kDay + 1, 3}}, "100.00%<br>(4.17% of period)",
       "0.00%<br>(0.00% of period)", "0.00%<br>(0.00% of period)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TSummary summary = Compute(c.samples);
    EXPECT_EQ(summary.up, c.up);
    EXPECT_EQ(summary.down, c.down);
    EXPECT_EQ(summary.unknown, c.unknown);
    if (summary.up == "n/a") {
      for (float share : summary.shares) EXPECT_EQ(share, 0.0f);
      EXPECT_EQ(summary.start, 0u);
      EXPECT_EQ(summary.end, 0u);
    }
  }
}

TEST(TReportAvailabilityTest, AnEmptyOrReversedPeriodGivesNoFigures) {
  EXPECT_EQ(Compute({{0, 1}, {10, 1}}, kFrom).up, "n/a");
  EXPECT_EQ(Compute({{0, 1}, {10, 1}}, kFrom - 100).up, "n/a");
}

}  // namespace
}  // namespace ov
