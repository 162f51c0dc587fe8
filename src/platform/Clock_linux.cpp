#include "platform/Clock.h"

#include <poll.h>

#include <climits>
#include <thread>

#include "platform/Cancellation.h"
#include "platform/WaitDeadline.h"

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
  if (duration.count() <= 0) return;
  // Under a stop the pause is a wait on it, which the stop cuts short.
  const CancelSource* cancel = CurrentCancelSource();
  if (cancel == nullptr || cancel->Handle() < 0) {
    std::this_thread::sleep_for(duration);
    return;
  }
  const auto deadline = WaitDeadline(duration);
  while (!cancel->IsCancelled()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd entry{cancel->Handle(), POLLIN, 0};
    ::poll(&entry, 1, left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count()));
  }
}

Clock& Clock::Real() {
  static RealClock clock;
  return clock;
}

}  // namespace ov::platform
