#include "platform/Clock.h"

#include <chrono>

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

}  // namespace
}  // namespace ov::platform
