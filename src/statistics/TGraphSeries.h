// TGraphSeries: one data series of a chart, its samples gathered into one bucket per pixel
// column (TGraphBucket), so memory and drawing time do not grow with the number of samples.
// Owned by its TGraphRenderer; one thread.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/TString.h"

namespace ov {

class TGraphRenderer;

// All samples that fall into one pixel column.
struct TGraphBucket {
  static constexpr double kNoMinimum = std::numeric_limits<float>::max();
  static constexpr double kNoMaximum = -std::numeric_limits<float>::max();

  double sum = 0.0;
  uint32_t count = 0;
  uint32_t failures = 0;
  uint32_t ones = 0;
  uint32_t others = 0;
  double minimum = kNoMinimum;
  double maximum = kNoMaximum;
  bool lastFailed = false;
  int64_t latestTime = 0;

  bool IsEmpty() const { return count == 0 && failures == 0; }
  // The column's value and failure percentage (100: a failed column, drawn as a gap). A status
  // series takes the majority state instead of the average.
  void Read(bool status, double& value, double& percentage) const;
};

class TGraphSeries {
 public:
  // Bit 0 of AddPoint's flags: the sample failed (no value).
  static constexpr uint32_t kFailed = 1;

  // Appends n + 1 empty buckets (callers pass the image width: every column gets one).
  void SetBucketCount(int n);
  // Adds one sample into the column of its time; samples outside the renderer's period or
  // columns are dropped.
  void AddPoint(const TGraphRenderer& renderer, int64_t time, double value, uint32_t flags);
  // The texts of a report summary: the average over the columns with a value ("%0.2f"), the
  // minimum and the maximum; "n/a" all three when no column has a value.
  void GetSummaryTexts(TString& average, TString& minimum, TString& maximum) const;

  bool IsEmpty() const;
  bool IsStatus() const { return m_isStatus; }
  void SetStatus(bool status) { m_isStatus = status; }
  bool HasValue() const { return m_hasValue; }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  const std::vector<TGraphBucket>& GetBuckets() const { return m_buckets; }

 private:
  std::vector<TGraphBucket> m_buckets;
  double m_minimum = TGraphBucket::kNoMinimum;
  double m_maximum = TGraphBucket::kNoMaximum;
  bool m_isStatus = false;
  bool m_hasValue = false;
};

}  // namespace ov
