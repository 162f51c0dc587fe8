// The uptime summary of one agent's status samples.
#include "model/TReportAvailability.h"

namespace ov {

namespace {

// Status values of the status series.
constexpr int kStatusOk = 1;
constexpr int kStatusAlarm = 3;

// How the time since the last sample counts: kind 1 by the status, kinds 0 (nothing known yet)
// and 2 (monitoring stopped) as unknown.
struct TTotals {
  double up = 0.0;
  double down = 0.0;
  double unknown = 0.0;

  // Adds the interval from `start` to the sample's time; nothing while no interval is open
  // (start 0).
  void Accumulate(uint32_t start, const TStatSample& sample, int kind, int status) {
    if (start == 0) return;
    const double seconds = static_cast<double>(sample.time) - static_cast<double>(start);
    if (kind == 1) {
      if (status == kStatusOk) {
        up += seconds;
      } else if (status == kStatusAlarm) {
        down += seconds;
      } else {
        unknown += seconds;
      }
    } else if (kind == 0 || kind == 2) {
      unknown += seconds;
    }
  }
};

TString ShareText(float ofMeasured, float ofPeriod) {
  return TString::Formatted("%0.2f%%<br>(%0.2f%% of period)", static_cast<double>(ofMeasured),
                            static_cast<double>(ofPeriod));
}

}  // namespace

void TReportAvailability::FormatUptimeSummary(TString& uptimeText, TString& downtimeText,
                                              TString& unknownText, uint32_t from,
                                              uint32_t to) {
  const size_t count = m_samples.size();
  size_t index = 0;

  // The state the period starts in, from the samples up to its start.
  int kind = 0;
  int status = 0;
  bool anyBefore = false;
  for (; index < count && m_samples[index].time <= from; ++index) {
    const TStatSample& sample = m_samples[index];
    anyBefore = true;
    kind = sample.value == TStatSample::kStopped ? 2 : 1;
    if (!sample.IsMarker()) status = static_cast<int>(sample.value);
  }

  TTotals totals;
  double stopped = 0.0;
  uint32_t firstTime = anyBefore ? from : 0;
  uint32_t statusStart = anyBefore ? from : 0;
  uint32_t unknownStart = 0;
  uint32_t stopStart = 0;
  const TStatSample* lastOrdinary = nullptr;
  const TStatSample* lastSample = nullptr;

  for (; index < count && m_samples[index].time <= to; ++index) {
    const TStatSample& sample = m_samples[index];
    if (sample.value == TStatSample::kStopped) {
      kind = 2;
      status = 0;
      statusStart = 0;
      unknownStart = sample.time;
      stopStart = sample.time;
    } else if (sample.value == TStatSample::kStarted) {
      if (stopStart != 0) {
        stopped += static_cast<double>(sample.time) - static_cast<double>(stopStart);
      }
      kind = 1;
      stopStart = 0;
      status = kStatusOk;
      statusStart = sample.time;
      unknownStart = 0;
    } else if (sample.value == TStatSample::kNoValue) {
      // Only an ok interval is closed by a gap; a run of alarms is not counted as downtime.
      if (status == kStatusOk) totals.Accumulate(statusStart, sample, kind, kStatusOk);
      totals.Accumulate(unknownStart, sample, 1, 0);
      status = 0;
      statusStart = 0;
      unknownStart = sample.time;
      kind = 1;
    } else {
      if (status == 0) {
        totals.Accumulate(unknownStart, sample, kind, 0);
        unknownStart = 0;
      }
      lastOrdinary = &sample;
      if (firstTime == 0) firstTime = sample.time;
      totals.Accumulate(statusStart, sample, 1, status);
      status = static_cast<int>(sample.value);
      statusStart = sample.time;
      kind = 1;
    }
    lastSample = &sample;
  }
  if (lastSample != nullptr) totals.Accumulate(statusStart, *lastSample, kind, status);

  const double measured =
      lastOrdinary != nullptr && lastOrdinary->time != 0
          ? static_cast<double>(lastOrdinary->time) - static_cast<double>(firstTime)
          : 0.0;
  const double period = static_cast<double>(to) - static_cast<double>(from);
  if (measured < 1.0 || period <= 0.0) {
    uptimeText = "n/a";
    downtimeText = "n/a";
    unknownText = "n/a";
    for (float& share : m_shares) share = 0.0f;
    m_periodStart = 0;
    m_periodEnd = 0;
    return;
  }
  const double unknownTotal = stopped + totals.unknown;
  m_shares[kUptimeOfMeasured] = static_cast<float>(totals.up / measured * 100.0);
  m_shares[kUptimeOfPeriod] = static_cast<float>(totals.up / period * 100.0);
  m_shares[kDowntimeOfMeasured] = static_cast<float>(totals.down / measured * 100.0);
  m_shares[kDowntimeOfPeriod] = static_cast<float>(totals.down / period * 100.0);
  m_shares[kUnknownOfMeasured] = static_cast<float>(unknownTotal / measured * 100.0);
  m_shares[kUnknownOfPeriod] = static_cast<float>(unknownTotal / period * 100.0);
  m_periodStart = from;
  m_periodEnd = to;
  uptimeText = ShareText(m_shares[kUptimeOfMeasured], m_shares[kUptimeOfPeriod]);
  downtimeText = ShareText(m_shares[kDowntimeOfMeasured], m_shares[kDowntimeOfPeriod]);
  unknownText = ShareText(m_shares[kUnknownOfMeasured], m_shares[kUnknownOfPeriod]);
}

}  // namespace ov
