#include "statistics/TStatisticsAverager.h"

namespace ov {

void TStatisticsAverager::Emit(uint32_t time, float value) {
  if (m_outputCount < kMaxOutputs) m_outputs[m_outputCount++].Set(time, value);
}

bool TStatisticsAverager::Add(uint32_t time, float value) {
  // The collection takes the outputs after every value; outputs still waiting are kept.
  if (m_outputCount > 0) return true;
  if (value == TStatSample::kNoValue) {
    if (m_count > 0) Emit(m_intervalStart, m_sum / static_cast<float>(m_count));
    Emit(time, TStatSample::kNoValue);
    m_intervalStart = time;
    m_count = 0;
    m_sum = 0.0f;
    return true;
  }
  if (IsPassThrough()) {
    Emit(time, value);
    return true;
  }
  if (m_count == 0) {
    m_sum = value;
    m_intervalStart = time;
    m_count = 1;
    return false;
  }
  // Unsigned: a value stamped before the interval's start counts as far after it.
  if (time - m_intervalStart < m_interval) {
    m_sum += value;
    ++m_count;
    return false;
  }
  Emit(m_intervalStart, m_sum / static_cast<float>(m_count));
  m_intervalStart = time;
  m_sum = value;
  m_count = 1;
  return true;
}

}  // namespace ov
