// The generic counter query: the value of any counter of a host's performance data, named
// as an operator names it (object, counter, instance), computed as its counter type defines
// from one or two samples, with the unit and the type's name. Plain functions on the
// caller's thread; they share only the read-only host record.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/TPerfHost.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

// One sample of a counter: its raw value, the raw value of the counter after it (1 without
// one), its type, and the times of the block and of the object it came from.
struct TPerfSample {
  int64_t value = 0;
  int64_t base = 1;
  uint32_t type = 0;
  int64_t perfTime = 0;         // of the block
  int64_t perfFreq = 0;         // of the block
  int64_t perfTime100nSec = 0;  // of the block
  int64_t objectPerfTime = 0;
  int64_t objectPerfFreq = 0;
};

// The pause between the two samples of a type that counts over time.
inline constexpr std::chrono::milliseconds kPerfSampleInterval{1000};
// What an unsupported type writes to the value.
inline constexpr double kPerfUnsupportedValue = -42.0;

// The name of a counter type ("PERF_100NSEC_TIMER_INV"), "Unknown" for any other value.
void GetCounterTypeName(uint32_t type, TString& name);
// True when the type is sampled twice (any of the bits 0x00410400).
bool IsSampledTwice(uint32_t type);

// One sample; instanceName may be null (an object without instances, or none wanted).
bool PerfSampleCounter(TPerfSample& sample, const TString& objectName, const TString& counterName,
                       const TString* instanceName, TPerfHost* host, const TString& hostName);

// The value from the samples as the type defines it; the unit is changed only where the
// type sets one. False with the value untouched on a zero divisor; false with -42.0 for an
// unsupported type. `second` is used only by the types sampled twice.
bool ComputeCounterValue(double& value, TString& unit, const TPerfSample& first,
                         const TPerfSample& second);

// Samples (twice, kPerfSampleInterval apart on the clock, where the type counts over time)
// and computes. The type name is set whenever the samples succeeded.
bool PerfGetCounterValue(double& value, TString& unit, const TString& objectName,
                         const TString& counterName, const TString* instanceName,
                         TString& typeName, TPerfHost* host, const TString& hostName,
                         const platform::Clock& clock = platform::Clock::Real());

}  // namespace ov
