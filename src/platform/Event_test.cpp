#include "platform/Event.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/Thread.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

TEST(EventTest, WaitTimesOutWhenNotSet) {
  static const Event::Mode kModes[] = {Event::Mode::kManualReset, Event::Mode::kAutoReset};
  for (const auto mode : kModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    Event event(mode);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(80ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 80ms);
    EXPECT_FALSE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(-5ms));
  }
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event event(Event::Mode::kManualReset, true);
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(EventTest, AutoResetIsConsumedByOneWait) {
  Event event(Event::Mode::kAutoReset);
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(EventTest, SetWakesEveryWaiterOfAManualEvent) {
  Event event(Event::Mode::kManualReset);
  std::atomic<int> woken{0};
  Thread a("waiter-a", [&] { woken += event.Wait(kPatience) ? 1 : 0; });
  Thread b("waiter-b", [&] { woken += event.Wait(kPatience) ? 1 : 0; });
  ASSERT_EQ(a.Start(), 0);
  ASSERT_EQ(b.Start(), 0);
  event.Set();
  ASSERT_TRUE(a.Join(kPatience));
  ASSERT_TRUE(b.Join(kPatience));
  EXPECT_EQ(woken.load(), 2);
}

TEST(EventTest, SetReleasesOneWaiterOfAnAutoEvent) {
  Event event(Event::Mode::kAutoReset);
  std::atomic<int> woken{0};
  auto body = [&] { woken += event.Wait(300ms) ? 1 : 0; };
  Thread a("waiter-a", body);
  Thread b("waiter-b", body);
  ASSERT_EQ(a.Start(), 0);
  ASSERT_EQ(b.Start(), 0);
  event.Set();
  ASSERT_TRUE(a.Join(kPatience));
  ASSERT_TRUE(b.Join(kPatience));
  EXPECT_EQ(woken.load(), 1);
  EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, WaitWithoutLimitReturnsOnSet) {
  Event event(Event::Mode::kManualReset);
  std::atomic<bool> returned{false};
  Thread waiter("waiter", [&] {
    event.Wait();
    returned = true;
  });
  ASSERT_EQ(waiter.Start(), 0);
  EXPECT_FALSE(waiter.Join(50ms));
  event.Set();
  ASSERT_TRUE(waiter.Join(kPatience));
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(event.Wait(std::chrono::milliseconds::max()));
}

}  // namespace
}  // namespace ov::platform
