// TStatisticsSample: one stored value of a statistics series, its time (seconds since 1970)
// and its value. A plain value.
#pragma once

#include <cstdint>

namespace ov {

struct TStatisticsSample {
  int64_t time = 0;
  double value = 0.0;
};

}  // namespace ov
