#include "statistics/TGraphSeries.h"

#include <cmath>

#include "statistics/TGraphRenderer.h"

namespace ov {

void TGraphBucket::Read(bool status, double& value, double& percentage) const {
  if (count == 0) {
    value = 0.0;
    percentage = failures > 0 ? 100.0 : 0.0;
    return;
  }
  if (status) {
    percentage = 0.0;
    value = ones < others ? minimum : maximum;
    return;
  }
  value = sum / count;
  percentage = lastFailed ? 100.0 : failures * 100.0 / (static_cast<double>(failures) + count);
}

void TGraphSeries::SetBucketCount(int n) {
  if (n < 0) return;
  m_buckets.resize(m_buckets.size() + static_cast<size_t>(n) + 1);
}

void TGraphSeries::AddPoint(const TGraphRenderer& renderer, int64_t time, double value,
                            uint32_t flags) {
  const double start = renderer.GetPeriodStart();
  const double end = renderer.GetPeriodEnd();
  const auto t = static_cast<double>(time);
  // A period that does not run forward has no columns to place a sample in.
  if (!(end > start)) return;
  // A failure before the period still ends the line that runs into it.
  if (t < start && flags != kFailed) return;
  if (t > end) return;
  const double x = (t - start) * renderer.GetPlotWidth() / (end - start) +
                   renderer.GetLeftMargin();
  if (!std::isfinite(x) || x < -1e15 || x > 1e15) return;
  const int64_t column =
      static_cast<int64_t>(x) - static_cast<int64_t>(renderer.GetLeftMargin());
  if (column < 0 || column >= static_cast<int64_t>(renderer.GetWidth()) ||
      column >= static_cast<int64_t>(m_buckets.size())) {
    return;
  }
  TGraphBucket& bucket = m_buckets[static_cast<size_t>(column)];
  if (time > bucket.latestTime) bucket.latestTime = time;
  if ((flags & kFailed) != 0) {
    bucket.lastFailed = true;
    ++bucket.failures;
    return;
  }
  bucket.lastFailed = false;
  ++bucket.count;
  if (m_isStatus) {
    if (value == 1.0) {
      ++bucket.ones;
    } else {
      ++bucket.others;
    }
  } else {
    bucket.sum += value;
  }
  if (value < bucket.minimum) bucket.minimum = value;
  if (value > bucket.maximum) bucket.maximum = value;
  if (value > m_maximum) m_maximum = value;
  if (value < m_minimum) m_minimum = value;
  m_hasValue = true;
}

bool TGraphSeries::IsEmpty() const {
  for (const TGraphBucket& bucket : m_buckets) {
    if (!bucket.IsEmpty()) return false;
  }
  return true;
}

void TGraphSeries::GetSummaryTexts(TString& average, TString& minimum, TString& maximum) const {
  double sum = 0.0;
  int columns = 0;
  for (const TGraphBucket& bucket : m_buckets) {
    if (bucket.IsEmpty()) continue;
    double value = 0.0;
    double percentage = 0.0;
    bucket.Read(false, value, percentage);
    if (percentage >= 100.0) continue;
    sum += value;
    ++columns;
  }
  if (columns == 0) {
    average = "n/a";
    minimum = "n/a";
    maximum = "n/a";
    return;
  }
  average = TString::Formatted("%0.2f", sum / columns);
  minimum = TString::Formatted("%0.2f", m_minimum);
  maximum = TString::Formatted("%0.2f", m_maximum);
}

}  // namespace ov
