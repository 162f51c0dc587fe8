#include "platform/Semaphore.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/Thread.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

TEST(SemaphoreTest, CountsDownToZeroThenTimesOut) {
  Semaphore semaphore(2, 2);
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_TRUE(semaphore.Acquire(0ms));
  EXPECT_EQ(semaphore.Count(), 0);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(semaphore.Acquire(80ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 80ms);
}

TEST(SemaphoreTest, ReleaseNeverPassesTheMaximum) {
  static const struct {
    long initial;
    long maximum;
    long release;
    bool accepted;
    long countAfter;
  } kCases[] = {
      {0, 1, 1, true, 1},  {1, 1, 1, false, 1}, {0, 5, 3, true, 3},
      {3, 5, 3, false, 3}, {0, 5, 0, false, 0}, {0, 5, -1, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum << " +" << c.release);
    Semaphore semaphore(c.initial, c.maximum);
    EXPECT_EQ(semaphore.Release(c.release), c.accepted);
    EXPECT_EQ(semaphore.Count(), c.countAfter);
    EXPECT_EQ(semaphore.Maximum(), c.maximum);
  }
}

TEST(SemaphoreTest, ReleaseWakesAWaiter) {
  Semaphore semaphore(0, 1);
  std::atomic<bool> acquired{false};
  Thread waiter("waiter", [&] { acquired = semaphore.Acquire(kPatience); });
  ASSERT_EQ(waiter.Start(), 0);
  EXPECT_FALSE(waiter.Join(50ms));
  EXPECT_TRUE(semaphore.Release());
  ASSERT_TRUE(waiter.Join(kPatience));
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(semaphore.Count(), 0);
}

TEST(SemaphoreTest, SerialisesAnUnguardedCounter) {
  Semaphore semaphore(1, 1);
  long counter = 0;  // guarded only by the semaphore: the thread sanitizer checks that it holds
  auto body = [&] {
    for (int i = 0; i < 2000; ++i) {
      semaphore.Acquire();
      ++counter;
      semaphore.Release();
    }
  };
  Thread a("adder-a", body);
  Thread b("adder-b", body);
  ASSERT_EQ(a.Start(), 0);
  ASSERT_EQ(b.Start(), 0);
  ASSERT_TRUE(a.Join(kPatience));
  ASSERT_TRUE(b.Join(kPatience));
  EXPECT_EQ(counter, 4000);
}

}  // namespace
}  // namespace ov::platform
