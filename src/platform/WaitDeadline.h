// Turns a caller's time-out into a steady-clock deadline without overflow: negative waits
// become zero and very long ones are capped at a century (callers that mean "for ever" pass
// std::chrono::milliseconds::max()). Internal to the platform layer.
#pragma once

#include <algorithm>
#include <chrono>

namespace ov::platform {

inline std::chrono::steady_clock::time_point WaitDeadline(std::chrono::milliseconds timeout) {
  constexpr std::chrono::milliseconds kLongest = std::chrono::hours(24 * 365 * 100);
  timeout = std::clamp(timeout, std::chrono::milliseconds(0), kLongest);
  return std::chrono::steady_clock::now() + timeout;
}

}  // namespace ov::platform
