// TValuePair: two 32-bit values, a position and the value at it (pairs of the statistics
// code, kept in a TPtrArray). A plain value: a copy holds both values and shares nothing.
// One thread at a time.
#pragma once

#include <cstdint>

namespace ov {

struct TValuePair {
  int32_t position = 0;
  int32_t value = 0;

  bool operator==(const TValuePair&) const = default;
};

static_assert(sizeof(TValuePair) == 8, "two 32-bit values");

}  // namespace ov
