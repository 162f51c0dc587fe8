#include "foundation/TReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs fn on a thread of its own and returns its result.
template <typename Fn>
auto OnOtherThread(Fn fn) {
  return std::async(std::launch::async, fn).get();
}

// Whether another thread gets the lock within timeoutMs, and how long its wait took.
struct Attempt {
  bool taken;
  milliseconds waited;
};

Attempt TryElsewhere(TReadWriteLock& lock, uint32_t timeoutMs, bool write) {
  return OnOtherThread([&] {
    const auto start = Clock::now();
    const bool taken = write ? lock.WriteLock(timeoutMs) : lock.ReadLock(timeoutMs);
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    if (taken && write) lock.WriteUnlock();
    if (taken && !write) lock.ReadUnlock();
    return Attempt{taken, waited};
  });
}

Attempt TryWriteElsewhere(TReadWriteLock& lock, uint32_t timeoutMs) {
  return TryElsewhere(lock, timeoutMs, true);
}

Attempt TryReadElsewhere(TReadWriteLock& lock, uint32_t timeoutMs) {
  return TryElsewhere(lock, timeoutMs, false);
}

TEST(TReadWriteLockTest, TwoReadersShutOutAWriterUntilBothLeave) {
  TReadWriteLock lock;
  std::latch bothHold(2);
  std::latch release(1);
  std::vector<std::thread> readers;
  std::atomic<int> taken{0};
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      // Neither reader waits for the other: both must hold the lock at the same time.
      if (lock.ReadLock(5000)) {
        taken.fetch_add(1);
        bothHold.count_down();
        release.wait();
        lock.ReadUnlock();
      } else {
        bothHold.count_down();
      }
    });
  }
  bothHold.wait();
  EXPECT_EQ(taken.load(), 2);
  EXPECT_EQ(lock.GetReaderCount(), 2);

  const Attempt blocked = TryWriteElsewhere(lock, 100);
  EXPECT_FALSE(blocked.taken);
  EXPECT_GE(blocked.waited.count(), 95);

  release.count_down();
  for (auto& t : readers) t.join();
  EXPECT_EQ(lock.GetReaderCount(), 0);
  EXPECT_TRUE(TryWriteElsewhere(lock, 5000).taken);
}

TEST(TReadWriteLockTest, TimedOutReaderLeavesNoTrace) {
  TReadWriteLock lock;
  ASSERT_TRUE(lock.WriteLock(0));
  const Attempt reader = TryReadElsewhere(lock, 100);
  EXPECT_FALSE(reader.taken);
  EXPECT_GE(reader.waited.count(), 95);
  EXPECT_EQ(lock.GetReaderCount(), 0);
  lock.WriteUnlock();

  // A new reader takes the lock again and a new writer waits for it.
  ASSERT_TRUE(lock.ReadLock(1000));
  EXPECT_EQ(lock.GetReaderCount(), 1);
  EXPECT_FALSE(TryWriteElsewhere(lock, 100).taken);
  lock.ReadUnlock();
  EXPECT_TRUE(TryWriteElsewhere(lock, 5000).taken);
}

TEST(TReadWriteLockTest, WriterExcludesWriters) {
  TReadWriteLock lock;
  {
    TWriteGuard guard(&lock);
    ASSERT_TRUE(guard.Lock(1000));
    EXPECT_FALSE(TryWriteElsewhere(lock, 50).taken);
    EXPECT_FALSE(TryReadElsewhere(lock, 0).taken);
  }
  EXPECT_TRUE(TryReadElsewhere(lock, 0).taken);
}

TEST(TReadWriteLockTest, FailedGuardsReleaseNothing) {
  static const struct {
    const char* name;
    bool reader;  // the failing guard is a read guard, else a write guard
  } kCases[] = {{"read guard", true}, {"write guard", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TReadWriteLock lock;
    ASSERT_TRUE(lock.WriteLock(0));
    const bool failedAsExpected = OnOtherThread([&] {
      if (c.reader) {
        TReadGuard guard(&lock);
        const bool ok = !guard.Lock(100) && !guard.IsHeld() && lock.GetReaderCount() == 0;
        return ok;  // the guard is destroyed here and must not unlock the writer's lock
      }
      TWriteGuard guard(&lock);
      return !guard.Lock(100) && !guard.IsHeld();
    });
    EXPECT_TRUE(failedAsExpected);
    EXPECT_FALSE(TryReadElsewhere(lock, 50).taken);  // still held by this thread
    lock.WriteUnlock();
    EXPECT_TRUE(TryWriteElsewhere(lock, 1000).taken);
  }
}

TEST(TReadWriteLockTest, ReadGuardLockNowWaitsWithoutLimit) {
  TReadWriteLock lock;
  ASSERT_TRUE(lock.WriteLock(0));
  std::promise<void> waiting;
  std::future<bool> held = std::async(std::launch::async, [&] {
    waiting.set_value();
    TReadGuard guard(&lock, true);
    return guard.IsHeld();
  });
  waiting.get_future().wait();
  EXPECT_EQ(held.wait_for(milliseconds(50)), std::future_status::timeout);
  lock.WriteUnlock();
  EXPECT_TRUE(held.get());
  EXPECT_EQ(lock.GetReaderCount(), 0);
}

TEST(TReadWriteLockTest, NestedRequestsAreRefusedAtOnce) {
  TReadWriteLock lock;
  {
    TReadGuard outer(&lock, true);
    TReadGuard inner(&lock);
    const auto start = Clock::now();
    EXPECT_FALSE(inner.Lock(TReadWriteLock::kInfinite));
    EXPECT_FALSE(lock.WriteLock(TReadWriteLock::kInfinite));
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_EQ(lock.GetReaderCount(), 1);
    // Other threads still read beside it.
    EXPECT_TRUE(TryReadElsewhere(lock, 1000).taken);
  }
  {
    TWriteGuard outer(&lock);
    ASSERT_TRUE(outer.Lock(0));
    EXPECT_FALSE(TReadGuard(&lock).Lock(TReadWriteLock::kInfinite));
    EXPECT_FALSE(TWriteGuard(&lock).Lock(TReadWriteLock::kInfinite));
  }
  // Another lock is not affected by the ones this thread holds.
  TReadWriteLock other;
  TWriteGuard first(&lock);
  ASSERT_TRUE(first.Lock(0));
  TWriteGuard second(&other);
  EXPECT_TRUE(second.Lock(0));
}

TEST(TReadWriteLockTest, ReadersAndWritersUnderLoad) {
  TReadWriteLock lock;
  int value = 0;  // guarded by lock; the thread sanitizer checks the exclusion
  std::atomic<int> reads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, writer = t % 3 == 0] {
      for (int i = 0; i < 300; ++i) {
        if (writer) {
          TWriteGuard guard(&lock);
          if (guard.Lock(TReadWriteLock::kInfinite)) ++value;
        } else {
          TReadGuard guard(&lock);
          if (guard.Lock(10000) && value >= 0) reads.fetch_add(1);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(value, 600);
  EXPECT_EQ(reads.load(), 1200);
  EXPECT_EQ(lock.GetReaderCount(), 0);
}

TEST(TReadWriteLockTest, CountsTheLocksTheCallingThreadHolds) {
  TReadWriteLock first;
  TReadWriteLock second;
  EXPECT_EQ(TReadWriteLock::HeldByCallingThread(), 0);
  {
    TReadGuard read(&first, true);
    EXPECT_EQ(TReadWriteLock::HeldByCallingThread(), 1);
    TWriteGuard write(&second);
    ASSERT_TRUE(write.Lock(0));
    EXPECT_EQ(TReadWriteLock::HeldByCallingThread(), 2);
    // Another thread's count is its own.
    EXPECT_EQ(OnOtherThread([] { return TReadWriteLock::HeldByCallingThread(); }), 0);
  }
  EXPECT_EQ(TReadWriteLock::HeldByCallingThread(), 0);
}

// Waiters wake at every kind of release: the last reader leaving, a writer leaving.
TEST(TReadWriteLockTest, EveryKindOfReleaseWakesTheWaiters) {
  static const struct {
    const char* name;
    bool holderWrites;
    bool waiterWrites;
  } kCases[] = {
      {"reader leaves, writer waits", false, true},
      {"writer leaves, writer waits", true, true},
      {"writer leaves, reader waits", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TReadWriteLock lock;
    ASSERT_TRUE(c.holderWrites ? lock.WriteLock(0) : lock.ReadLock(0));
    auto waiter = std::async(std::launch::async, [&] {
      const bool taken = c.waiterWrites ? lock.WriteLock(TReadWriteLock::kInfinite)
                                        : lock.ReadLock(TReadWriteLock::kInfinite);
      if (taken && c.waiterWrites) lock.WriteUnlock();
      if (taken && !c.waiterWrites) lock.ReadUnlock();
      return taken;
    });
    EXPECT_EQ(waiter.wait_for(milliseconds(50)), std::future_status::timeout);
    if (c.holderWrites) {
      lock.WriteUnlock();
    } else {
      lock.ReadUnlock();
    }
    ASSERT_EQ(waiter.wait_for(milliseconds(10000)), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(lock.GetReaderCount(), 0);
  }
}

// Waiting threads park on a few pairs shared by many locks: more locks than pairs, each with a
// waiter, released one by one. Each release hands its own lock to its own waiter; the waiters
// of the others, woken with it where they share a pair, go back to waiting.
TEST(TReadWriteLockTest, LocksSharingWhereTheyWaitWakeOnlyTheirOwnWaiters) {
  constexpr int kLocks = 80;
  std::vector<TReadWriteLock> locks(kLocks);
  for (TReadWriteLock& lock : locks) ASSERT_TRUE(lock.WriteLock(0));
  std::vector<std::atomic<bool>> taken(kLocks);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kLocks; ++i) {
    waiters.emplace_back([&, i] {
      const bool write = i % 2 == 0;
      if (write ? locks[i].WriteLock(TReadWriteLock::kInfinite)
                : locks[i].ReadLock(TReadWriteLock::kInfinite)) {
        taken[i].store(true);
        if (write) {
          locks[i].WriteUnlock();
        } else {
          locks[i].ReadUnlock();
        }
      }
    });
  }
  for (int i = 0; i < kLocks; ++i) {
    SCOPED_TRACE(i);
    locks[i].WriteUnlock();
    ASSERT_TRUE(WaitUntil([&] { return taken[i].load(); }, milliseconds(10000)));
    for (int j = i + 1; j < kLocks; ++j) ASSERT_FALSE(taken[j].load()) << j;
  }
  for (std::thread& t : waiters) t.join();
  for (const TReadWriteLock& lock : locks) EXPECT_EQ(lock.GetReaderCount(), 0);
}

}  // namespace
}  // namespace ov
