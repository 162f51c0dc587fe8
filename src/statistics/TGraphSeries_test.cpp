#include "statistics/TGraphSeries.h"

#include <gtest/gtest.h>

#include <vector>

#include "statistics/TGraphRenderer.h"

namespace ov {
namespace {

constexpr int64_t kStart = 1700000000;
constexpr int64_t kEnd = kStart + 1000;

struct TSample {
  int64_t time;
  double value;
  bool failed;
};

// A 100 x 50 chart with the usual margins: 51 columns of plot from x = 48.
TGraphRenderer Chart(int64_t start = kStart, int64_t end = kEnd) {
  TGraphRenderer renderer;
  renderer.SetSize(100, 50);
  renderer.SetPeriodStart(start);
  renderer.SetPeriodEnd(end);
  return renderer;
}

TGraphSeries Filled(const TGraphRenderer& renderer, bool status,
                    const std::vector<TSample>& samples) {
  TGraphSeries series;
  series.SetStatus(status);
  series.SetBucketCount(static_cast<int>(renderer.GetWidth()));
  for (const TSample& s : samples) {
    series.AddPoint(renderer, s.time, s.value, s.failed ? TGraphSeries::kFailed : 0);
  }
  return series;
}

// The columns that hold a sample.
std::vector<int> Columns(const TGraphSeries& series) {
  std::vector<int> columns;
  for (size_t i = 0; i < series.GetBuckets().size(); ++i) {
    if (!series.GetBuckets()[i].IsEmpty()) columns.push_back(static_cast<int>(i));
  }
  return columns;
}

TEST(TGraphSeriesTest, PlacesSamplesInTheirColumns) {
  static const struct {
    const char* name;
    TSample sample;
    std::vector<int> columns;
  } kCases[] = {
      // x = width - 1 = 99: column 51, the rightmost of the plot area.
      {"at the period end", {kEnd, 1.0, false}, {51}},
      {"at the period start", {kStart, 1.0, false}, {0}},
      {"in the middle", {kStart + 500, 1.0, false}, {25}},
      {"before the period start", {kStart - 1, 1.0, false}, {}},
      {"after the period end", {kEnd + 1, 1.0, false}, {}},
      // A failure before the start passes the period check but falls left of column 0.
      {"failure just before the start", {kStart - 1, 0.0, true}, {}},
  };
  const TGraphRenderer renderer = Chart();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TGraphSeries series = Filled(renderer, false, {c.sample});
    EXPECT_EQ(Columns(series), c.columns);
    EXPECT_EQ(series.GetBuckets().size(), 101u);
  }
}

TEST(TGraphSeriesTest, PeriodThatDoesNotRunForwardTakesNoSample) {
  for (const int64_t end : {kStart, kStart - 100}) {
    SCOPED_TRACE(end);
    const TGraphRenderer renderer = Chart(kStart, end);
    const TGraphSeries series = Filled(renderer, false, {{kStart, 1.0, false}});
    EXPECT_TRUE(series.IsEmpty());
    EXPECT_FALSE(series.HasValue());
  }
}

TEST(TGraphSeriesTest, CombinesTheSamplesOfOneColumn) {
  static const struct {
    const char* name;
    bool status;
    std::vector<TSample> samples;
    double value;
    double percentage;
  } kCases[] = {
      {"failed sample last: a gap",
       false,
       {{kStart, 5, false}, {kStart + 1, 7, false}, {kStart + 2, 0, true}},
       6.0,
       100.0},
      {"failed sample first",
       false,
       {{kStart, 0, true}, {kStart + 1, 5, false}, {kStart + 2, 7, false}},
       6.0,
       100.0 / 3.0},
      {"only failures", false, {{kStart, 0, true}, {kStart + 1, 0, true}}, 0.0, 100.0},
      {"status 1, 1, 3", true,
       {{kStart, 1, false}, {kStart + 1, 1, false}, {kStart + 2, 3, false}}, 3.0, 0.0},
      {"status 1, 3, 3", true,
       {{kStart, 1, false}, {kStart + 1, 3, false}, {kStart + 2, 3, false}}, 1.0, 0.0},
  };
  const TGraphRenderer renderer = Chart();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TGraphSeries series = Filled(renderer, c.status, c.samples);
    ASSERT_EQ(Columns(series), std::vector<int>{0});
    double value = -1.0;
    double percentage = -1.0;
    series.GetBuckets()[0].Read(c.status, value, percentage);
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_NEAR(percentage, c.percentage, 1e-9);
  }
}

TEST(TGraphSeriesTest, KeepsTheLatestTimeAndTheExtremes) {
  const TGraphRenderer renderer = Chart();
  const TGraphSeries series = Filled(
      renderer, false, {{kStart + 2, 5, false}, {kStart, 9, false}, {kStart + 1, 0, true}});
  const TGraphBucket& bucket = series.GetBuckets()[0];
  EXPECT_EQ(bucket.latestTime, kStart + 2);
  EXPECT_EQ(bucket.minimum, 5.0);
  EXPECT_EQ(bucket.maximum, 9.0);
  EXPECT_EQ(bucket.count, 2u);
  EXPECT_EQ(bucket.failures, 1u);
  EXPECT_EQ(series.GetMinimum(), 5.0);
  EXPECT_EQ(series.GetMaximum(), 9.0);
  EXPECT_TRUE(series.HasValue());
}

TEST(TGraphSeriesTest, SummaryTexts) {
  // Columns 0, 25 and 51 of the 100-pixel chart.
  const int64_t c0 = kStart;
  const int64_t c25 = kStart + 500;
  const int64_t c51 = kEnd;
  static const struct {
    const char* name;
    std::vector<TSample> samples;
    const char* average;
    const char* minimum;
    const char* maximum;
  } kCases[] = {
      {"empty series", {}, "n/a", "n/a", "n/a"},
      {"only failures", {{c0, 0, true}, {c25, 0, true}}, "n/a", "n/a", "n/a"},
      {"every column failed last", {{c0, 4, false}, {c0 + 1, 0, true}}, "n/a", "n/a", "n/a"},
      {"one value", {{c0, 2.5, false}}, "2.50", "2.50", "2.50"},
      // Column averages 3 and 10; the column at 100 % (8, then a failure) is left out of the
      // average, not of the extremes.
      {"average over the columns with a value",
       {{c0, 2, false}, {c0 + 1, 4, false}, {c25, 10, false}, {c51, 8, false},
        {c51, 0, true}},
       "6.50", "2.00", "10.00"},
      {"a column with a failure among values still counts",
       {{c0, 0, true}, {c0 + 1, 1, false}, {c25, 2, false}},
       "1.50", "1.00", "2.00"},
      {"rounding to two decimals", {{c0, 1.0 / 3.0, false}}, "0.33", "0.33", "0.33"},
  };
  const TGraphRenderer renderer = Chart();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TGraphSeries series = Filled(renderer, false, c.samples);
    TString average;
    TString minimum;
    TString maximum;
    series.GetSummaryTexts(average, minimum, maximum);
    EXPECT_EQ(average.Str(), c.average);
    EXPECT_EQ(minimum.Str(), c.minimum);
    EXPECT_EQ(maximum.Str(), c.maximum);
  }
}

}  // namespace
}  // namespace ov
