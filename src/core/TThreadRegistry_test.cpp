#include "core/TThreadRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace ov {
namespace {

using std::chrono::milliseconds;

TEST(TThreadRegistryTest, TicketsCountUntilReleased) {
  TThreadRegistry registry;
  {
    TThreadRegistry::TTicket first = registry.Enter();
    TThreadRegistry::TTicket second = registry.Enter();
    EXPECT_TRUE(first);
    EXPECT_EQ(registry.GetCount(), 2);
    first.Release();
    first.Release();  // a released ticket releases nothing more
    EXPECT_FALSE(first);
    EXPECT_EQ(registry.GetCount(), 1);
  }
  EXPECT_EQ(registry.GetCount(), 0);
}

TEST(TThreadRegistryTest, MovedTicketsKeepOneRegistration) {
  TThreadRegistry registry;
  TThreadRegistry::TTicket ticket = registry.Enter();
  TThreadRegistry::TTicket moved(std::move(ticket));
  EXPECT_FALSE(ticket);  // NOLINT(bugprone-use-after-move): a moved-from ticket is empty
  EXPECT_EQ(registry.GetCount(), 1);

  TThreadRegistry::TTicket other = registry.Enter();
  moved = std::move(other);  // the ticket it held is released
  EXPECT_EQ(registry.GetCount(), 1);
  moved.Release();
  EXPECT_EQ(registry.GetCount(), 0);
}

TEST(TThreadRegistryTest, ClosedRegistryRefusesNewThreads) {
  TThreadRegistry registry;
  TThreadRegistry::TTicket before = registry.Enter();
  registry.Close();
  TThreadRegistry::TTicket after = registry.Enter();
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_EQ(registry.GetCount(), 1);
}

TEST(TThreadRegistryTest, WaitUntilEmptyWaitsForTheLastThread) {
  TThreadRegistry registry;
  EXPECT_TRUE(registry.WaitUntilEmpty(milliseconds(0)));

  TThreadRegistry::TTicket ticket = registry.Enter();
  EXPECT_FALSE(registry.WaitUntilEmpty(milliseconds(20)));

  std::thread worker([t = std::move(ticket)]() mutable {
    std::this_thread::sleep_for(milliseconds(20));
    t.Release();
  });
  EXPECT_TRUE(registry.WaitUntilEmpty(milliseconds(10000)));
  worker.join();
}

TEST(TThreadRegistryTest, WaitUntilEmptyReturnsOnlyWhenTheLastOfManyLeaves) {
  TThreadRegistry registry;
  constexpr int kThreads = 8;
  std::vector<std::thread> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.emplace_back([t = registry.Enter()]() mutable { t.Release(); });
  }
  EXPECT_TRUE(registry.WaitUntilEmpty(milliseconds(10000)));
  EXPECT_EQ(registry.GetCount(), 0);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace
}  // namespace ov
