#include "foundation/TLoginThrottle.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/TFakeClock.h"

namespace ov {
namespace {

using std::chrono::milliseconds;

TEST(TLoginThrottleTest, FiveFreeFailuresThenTheWaitDoublesUpToThirtySeconds) {
  TFakeClock clock;
  TLoginThrottle throttle(clock, 1);
  static const struct {
    int failuresBefore;
    milliseconds delay;
  } kCases[] = {{0, milliseconds(0)},     {4, milliseconds(0)},     {5, milliseconds(1000)},
                {6, milliseconds(2000)},  {7, milliseconds(4000)},  {8, milliseconds(8000)},
                {9, milliseconds(16000)}, {10, milliseconds(30000)}, {40, milliseconds(30000)}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failuresBefore);
    const std::string address = "10.0.0." + std::to_string(c.failuresBefore);
    for (int i = 0; i < c.failuresBefore; ++i) throttle.RecordFailure(address);
    EXPECT_EQ(throttle.GetDelay(address), c.delay);
  }
}

TEST(TLoginThrottleTest, SuccessOrFifteenQuietMinutesReset) {
  TFakeClock clock;
  TLoginThrottle throttle(clock, 1);
  for (int i = 0; i < 7; ++i) throttle.RecordFailure("a");
  EXPECT_EQ(throttle.GetDelay("a"), milliseconds(4000));
  EXPECT_EQ(throttle.GetDelay("b"), milliseconds(0));  // per address
  throttle.RecordSuccess("a");
  EXPECT_EQ(throttle.GetDelay("a"), milliseconds(0));

  for (int i = 0; i < 7; ++i) throttle.RecordFailure("a");
  clock.Advance(15 * 60 - 1);
  EXPECT_EQ(throttle.GetDelay("a"), milliseconds(4000));
  clock.Advance(1);
  EXPECT_EQ(throttle.GetDelay("a"), milliseconds(0));
  throttle.RecordFailure("a");  // counts from one again
  EXPECT_EQ(throttle.GetDelay("a"), milliseconds(0));
}

// A port that answers at once counts the wait from the last failure instead of sleeping it.
TEST(TLoginThrottleTest, TheDelayLeftRunsFromTheLastFailure) {
  TFakeClock clock;
  TLoginThrottle throttle(clock, 1);
  for (int i = 0; i < 5; ++i) throttle.RecordFailure("a");
  EXPECT_EQ(throttle.GetDelayLeft("a"), milliseconds(1000));
  EXPECT_EQ(throttle.GetDelayLeft("b"), milliseconds(0));
  clock.Advance(1);
  EXPECT_EQ(throttle.GetDelayLeft("a"), milliseconds(0));
  throttle.RecordFailure("a");
  EXPECT_EQ(throttle.GetDelayLeft("a"), milliseconds(2000));
  clock.Advance(1);
  EXPECT_EQ(throttle.GetDelayLeft("a"), milliseconds(1000));
  clock.Advance(1);
  EXPECT_EQ(throttle.GetDelayLeft("a"), milliseconds(0));
}

TEST(TLoginThrottleTest, FailuresWithinAMinuteAreFoldedIntoOneCount) {
  TFakeClock clock;
  TLoginThrottle throttle(clock, 1);
  TLoginThrottle::TFailureLog log = throttle.RecordFailure("a");
  EXPECT_TRUE(log.logThis);
  EXPECT_EQ(log.folded, 0);
  for (int i = 0; i < 299; ++i) {
    clock.Advance(0);
    log = throttle.RecordFailure("a");
    ASSERT_FALSE(log.logThis);
  }
  EXPECT_TRUE(throttle.RecordFailure("b").logThis);  // another address logs its own
  clock.Advance(60);
  log = throttle.RecordFailure("a");
  EXPECT_TRUE(log.logThis);
  EXPECT_EQ(log.folded, 299);
  throttle.RecordFailure("a");
  EXPECT_EQ(throttle.RecordSuccess("a"), 1);
}

TEST(TLoginThrottleTest, ChecksAtOnceAreCapped) {
  TFakeClock clock;
  TLoginThrottle throttle(clock, 2);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      TLoginThrottle::TCheckPlace place(throttle);
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(milliseconds(20));
      --running;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(most.load(), 2);
  EXPECT_GE(most.load(), 1);
  EXPECT_GE(TLoginThrottle(clock).GetMaxChecks(), 1u);
}

}  // namespace
}  // namespace ov
