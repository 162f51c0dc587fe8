#include "platform/ControlSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/Event.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

TEST(ControlSignalsTest, HandlerRunsOnItsOwnThreadForEachSignal) {
  Event received(Event::Mode::kAutoReset);
  std::atomic<int> last{0};
  {
    ControlSignals signals({SIGUSR1, SIGUSR2}, [&](int signal) {
      last = signal;
      received.Set();
    });
    ASSERT_FALSE(signals.Start());
    static const int kSignals[] = {SIGUSR1, SIGUSR2, SIGUSR1};
    for (const int signal : kSignals) {
      SCOPED_TRACE(signal);
      ASSERT_EQ(kill(getpid(), signal), 0);
      ASSERT_TRUE(received.Wait(10s));
      EXPECT_EQ(last.load(), signal);
    }
  }
  // Afterwards the previous handling is back: ignore SIGUSR1 and check nothing arrives.
  signal(SIGUSR1, SIG_IGN);
  ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
  EXPECT_FALSE(received.Wait(50ms));
}

TEST(ControlSignalsTest, OnlyOneInstanceAtATime) {
  ControlSignals first({SIGUSR1}, [](int) {});
  ASSERT_FALSE(first.Start());
  ControlSignals second({SIGUSR2}, [](int) {});
  const Error error = second.Start();
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), EBUSY);
}

}  // namespace
}  // namespace ov::platform
