// Bounds checks of the performance-data walkers, in one place: a range [at, at + length)
// fits a limit when it neither wraps nor passes the limit.
#pragma once

#include <cstddef>

namespace ov {

inline bool FitsIn(std::size_t at, std::size_t length, std::size_t limit) {
  return at <= limit && length <= limit - at;
}

}  // namespace ov
