// TReportAvailability: the status samples of one agent over a period and the uptime summary
// computed from them (uptime, downtime and unknown time, each as a share of the measured time
// and of the whole period). Used for the availability figures of reports and for the agents'
// uptime statistics. Reference-counted; not thread-safe (one thread fills and computes it).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "model/TStatSample.h"

namespace ov {

class TReportAvailability : public TRefCounted {
 public:
  // The six shares in their stored order.
  enum TShare : int {
    kUptimeOfMeasured = 0,
    kUptimeOfPeriod,
    kDowntimeOfMeasured,
    kDowntimeOfPeriod,
    kUnknownOfMeasured,
    kUnknownOfPeriod,
    kShareCount
  };

  explicit TReportAvailability(uint32_t agentId = 0) : m_agentId(agentId) {}

  uint32_t GetAgentId() const { return m_agentId; }
  // Samples in the order delivered (the database delivers them by time).
  void AddSample(const TStatSample& sample) { m_samples.push_back(sample); }
  int GetSampleCount() const { return static_cast<int>(m_samples.size()); }

  // Computes the shares over the samples for the period [from, to] and keeps them with the
  // period; the three texts are "%0.2f%%<br>(%0.2f%% of period)" (share of measured time, share
  // of the period), or "n/a" with every share and the period 0 when less than a second was
  // measured. The measured time runs from the period start (when a sample lies before it) or
  // the first ordinary sample to the last ordinary sample.
  void FormatUptimeSummary(TString& uptimeText, TString& downtimeText, TString& unknownText,
                           uint32_t from, uint32_t to);

  float GetShare(int share) const { return m_shares[share]; }
  uint32_t GetPeriodStart() const { return m_periodStart; }
  uint32_t GetPeriodEnd() const { return m_periodEnd; }

 private:
  float m_shares[kShareCount] = {0, 0, 0, 0, 0, 0};
  uint32_t m_periodStart = 0;
  uint32_t m_periodEnd = 0;
  uint32_t m_agentId;
  // A plain vector: a month of samples is tens of thousands of entries.
  std::vector<TStatSample> m_samples;
};

}  // namespace ov
