// Time source of the web server's connection limits (the idle limit and the send limit), so
// that tests can drive them on a fake clock. Implementations must be thread-safe: every
// connection thread reads the clock.
#pragma once

#include <chrono>

namespace ov {

class THttpClock {
 public:
  using TTimePoint = std::chrono::steady_clock::time_point;

  virtual ~THttpClock() = default;
  virtual TTimePoint Now() const = 0;

  // The steady clock of the process.
  static const THttpClock& System();
};

}  // namespace ov
