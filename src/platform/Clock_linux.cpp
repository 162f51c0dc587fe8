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

int64_t Clock::SystemSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(SystemNow().time_since_epoch())
      .count();
}

void Clock::Sleep(std::chrono::milliseconds duration) const {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

Clock& Clock::Real() {
  static RealClock clock;
  return clock;
}

}  // namespace ov::platform
