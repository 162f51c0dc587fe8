// TStatSample: one statistics value: its time (seconds since 1970, UTC) and its value, or one
// of the markers (no value, monitoring started, monitoring stopped). The same eight bytes in
// memory and in the statistics files. A plain value.
#pragma once

#include <cstdint>

namespace ov {

struct TStatSample {
  // The markers stored in place of a value.
  static constexpr float kNoValue = -10000.0f;
  static constexpr float kStarted = -20000.0f;
  static constexpr float kStopped = -30000.0f;

  uint32_t time = 0;
  float value = 0.0f;

  void Clear() {
    time = 0;
    value = 0.0f;
  }
  void Set(uint32_t sampleTime, float sampleValue) {
    time = sampleTime;
    value = sampleValue;
  }
  bool IsMarker() const { return value == kNoValue || value == kStarted || value == kStopped; }
};

static_assert(sizeof(TStatSample) == 8, "a sample is stored as two 32-bit words");

}  // namespace ov
