#include "platform/Clock.h"

#include <thread>

namespace ov::platform {

namespace {

class RealClock final : public Clock {
 public:
  SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
  SystemTime SystemNow() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

void Clock::Sleep(std::chrono::milliseconds duration) const {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

Clock& Clock::Real() {
  static RealClock clock;
  return clock;
}

}  // namespace ov::platform
