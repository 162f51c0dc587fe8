// The clock behind time-driven logic: a steady clock for intervals and time-outs and the
// system clock for stamps. Code that must be testable takes a Clock& so that a test can hand
// it a clock it moves by hand; everything else uses Clock::Real(). Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>

namespace ov::platform {

class Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using SystemTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual SteadyTime SteadyNow() const = 0;
  virtual SystemTime SystemNow() const = 0;
  // SystemNow in whole seconds since 1970: the stamps the model keeps and compares.
  int64_t SystemSeconds() const;
  // Holds the calling thread for the duration (a test's clock moves on instead). For short
  // pauses between two samples; waits that a stop must end use an Event.
  virtual void Sleep(std::chrono::milliseconds duration) const;

  // The process-wide clock of the operating system.
  static Clock& Real();
};

}  // namespace ov::platform
