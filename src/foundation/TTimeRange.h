// TTimeRange: a span between two points in time with three 32-bit values beside it (elements of
// the schedule and statistics lists, kept in a TPtrArray). A new range starts and ends now;
// a copy holds all five fields and shares nothing. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TTime.h"

namespace ov {

struct TTimeRange {
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  TTime start;  // the current time when made
  TTime end;    // the current time when made
  uint32_t value3 = 0;

  bool operator==(const TTimeRange&) const = default;
};

}  // namespace ov
