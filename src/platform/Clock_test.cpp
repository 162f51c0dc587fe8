#include "platform/Clock.h"

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

TEST(ClockTest, RealClockFollowsTheSystemClocks) {
  Clock& clock = Clock::Real();
  const auto steadyBefore = std::chrono::steady_clock::now();
  const auto steady = clock.SteadyNow();
  EXPECT_GE(steady, steadyBefore);
  EXPECT_LE(steady, std::chrono::steady_clock::now());
  const auto system = clock.SystemNow();
  EXPECT_LT(std::chrono::abs(system - std::chrono::system_clock::now()), std::chrono::seconds(5));
  EXPECT_EQ(&clock, &Clock::Real());
}

// A clock that answers a fixed system time.
class TFixedClock final : public Clock {
 public:
  explicit TFixedClock(std::chrono::milliseconds sinceEpoch) : m_sinceEpoch(sinceEpoch) {}
  SteadyTime SteadyNow() const override { return SteadyTime(m_sinceEpoch); }
  SystemTime SystemNow() const override { return SystemTime(m_sinceEpoch); }

 private:
  std::chrono::milliseconds m_sinceEpoch;
};

TEST(ClockTest, SystemSecondsDropTheFraction) {
  static const struct {
    int64_t millis;
    int64_t seconds;
  } kCases[] = {
      {0, 0},
      {999, 0},
      {1700000000999, 1700000000},
      // Past 2038: the 64-bit count does not wrap where a 32-bit stamp would.
      {int64_t{4102444800} * 1000 + 500, 4102444800},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.millis);
    EXPECT_EQ(TFixedClock(std::chrono::milliseconds(c.millis)).SystemSeconds(), c.seconds);
  }
}

}  // namespace
}  // namespace ov::platform
