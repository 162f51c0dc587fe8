// TStatisticsAverager: one averaging stage of a statistics collection. Values are summed over
// an interval that starts with the first value; a value at or after the interval's end emits
// the average, stamped with the interval's start, and starts the next interval. The no-value
// marker closes the interval at once and passes through. Not thread-safe: the collection's lock
// guards it.
#pragma once

#include <cstdint>

#include "model/TStatSample.h"

namespace ov {

class TStatisticsAverager {
 public:
  static constexpr uint32_t kPassThrough = 0x01;
  // The most one Add emits (an open interval's average and the no-value marker); Add emits
  // nothing while outputs wait, so more never pile up. Kept in place: every collection has
  // two averagers, and most agents have two or three collections.
  static constexpr int kMaxOutputs = 2;

  explicit TStatisticsAverager(uint16_t interval = 60) : m_interval(interval) {}

  // Takes one value; true when samples were emitted and wait in GetOutput.
  bool Add(uint32_t time, float value);

  void SetPassThrough(bool on) {
    m_flags = static_cast<uint8_t>(on ? (m_flags | kPassThrough) : (m_flags & ~kPassThrough));
  }
  bool IsPassThrough() const { return (m_flags & kPassThrough) != 0; }
  uint16_t GetInterval() const { return m_interval; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetIntervalStart() const { return m_intervalStart; }
  float GetSum() const { return m_sum; }

  int GetOutputCount() const { return m_outputCount; }
  // REQUIRES: 0 <= index < GetOutputCount().
  const TStatSample& GetOutput(int index) const { return m_outputs[index]; }
  void ClearOutputs() { m_outputCount = 0; }

 private:
  void Emit(uint32_t time, float value);

  float m_sum = 0.0f;
  uint32_t m_intervalStart = 0;
  uint32_t m_count = 0;
  uint16_t m_interval;
  // Small: a collection holds two averagers, a server one collection per agent and parameter.
  uint8_t m_flags = 0;
  uint8_t m_outputCount = 0;
  TStatSample m_outputs[kMaxOutputs];
};

}  // namespace ov
