#include "web/THttpClock.h"

namespace ov {
namespace {

class TSteadyClock final : public THttpClock {
 public:
  TTimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const THttpClock& THttpClock::System() {
  static const TSteadyClock clock;
  return clock;
}

}  // namespace ov
