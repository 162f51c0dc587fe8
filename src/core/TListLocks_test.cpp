// The list-lock guard: the global order, failed waits, the log semaphore, the Debug order check
// and many threads taking random subsets at once.
#include "core/TListLocks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/THeldLock.h"
#include "testing/TTestListLocks.h"

namespace ov {
namespace {

class TListLocksTest : public ::testing::Test {
 protected:
  TTestListLocks m_locks;
  TListLocks::TSet& m_set = m_locks.Get();
  platform::Semaphore& m_logSemaphore = m_locks.GetLogSemaphore();
};

// True when another thread can take the lock for writing at once: nobody holds it.
bool IsFree(TReadWriteLock& lock) {
  bool free = false;
  std::thread probe([&] {
    free = lock.WriteLock(0);
    if (free) lock.WriteUnlock();
  });
  probe.join();
  return free;
}

TEST_F(TListLocksTest, NamesAndRanksFollowTheGlobalOrder) {
  static const struct {
    TListLocks::TLock lock;
    const char* name;
  } kCases[] = {
      {TListLocks::kOperators, "operators lock"},
      {TListLocks::kOperatorGroups, "operator-groups lock"},
      {TListLocks::kActionLists, "action-lists lock"},
      {TListLocks::kDependencyTrees, "dependency-trees lock"},
      {TListLocks::kObjects, "objects lock"},
      {TListLocks::kScheduler, "scheduler lock"},
      {TListLocks::kLogSemaphore, "log semaphore"},
      {TListLocks::kReports, "reports lock"},
  };
  int previousRank = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(TListLocks::GetName(c.lock), c.name);
    if (c.lock == TListLocks::kLogSemaphore) continue;
    EXPECT_GT(m_set.Get(c.lock).GetRank(), previousRank);
    EXPECT_STREQ(m_set.Get(c.lock).GetName(), c.name);
    previousRank = m_set.Get(c.lock).GetRank();
  }
}

TEST_F(TListLocksTest, TakesEveryRequestedLockInItsMode) {
  {
    TListLocks locks(m_set, {{TListLocks::kReports, TListLocks::kWrite},
                             {TListLocks::kObjects, TListLocks::kRead},
                             {TListLocks::kOperators, TListLocks::kRead}});
    ASSERT_TRUE(locks.Lock(TReadWriteLock::kInfinite));
    EXPECT_FALSE(locks.GetFailedLock().has_value());
    EXPECT_TRUE(locks.IsHeld(TListLocks::kReports));
    EXPECT_TRUE(locks.IsHeld(TListLocks::kObjects));
    EXPECT_FALSE(locks.IsHeld(TListLocks::kScheduler));
    EXPECT_EQ(m_set.Get(TListLocks::kObjects).GetReaderCount(), 1);
    EXPECT_EQ(m_set.Get(TListLocks::kOperators).GetReaderCount(), 1);
    EXPECT_FALSE(IsFree(m_set.Get(TListLocks::kReports)));
    EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kScheduler)));
  }
  // The end of the scope gives everything back.
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kReports)));
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kObjects)));
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kOperators)));
}

TEST_F(TListLocksTest, ALockNamedTwiceIsTakenOnceAsAWriter) {
  TListLocks locks(m_set, {{TListLocks::kObjects, TListLocks::kRead}});
  locks.Add(TListLocks::kObjects, TListLocks::kWrite).Add(TListLocks::kObjects, TListLocks::kRead);
  ASSERT_TRUE(locks.Lock(0));
  EXPECT_EQ(m_set.Get(TListLocks::kObjects).GetReaderCount(), 0);
  EXPECT_FALSE(IsFree(m_set.Get(TListLocks::kObjects)));
}

TEST_F(TListLocksTest, AFailedWaitReleasesEverythingAndNamesTheLock) {
  static const struct {
    TListLocks::TLock busy;
    THeldLock::TMode heldAs;
    TListLocks::TMode wanted;
  } kCases[] = {
      {TListLocks::kOperators, THeldLock::TMode::kWrite, TListLocks::kRead},
      {TListLocks::kObjects, THeldLock::TMode::kRead, TListLocks::kWrite},
      {TListLocks::kReports, THeldLock::TMode::kWrite, TListLocks::kWrite},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(TListLocks::GetName(c.busy));
    THeldLock held(m_set.Get(c.busy), c.heldAs);
    TListLocks locks(m_set, {{TListLocks::kOperators, TListLocks::kWrite},
                             {TListLocks::kObjects, TListLocks::kRead},
                             {TListLocks::kReports, TListLocks::kRead}});
    locks.Add(c.busy, c.wanted);
    EXPECT_FALSE(locks.Lock(20));
    ASSERT_TRUE(locks.GetFailedLock().has_value());
    EXPECT_EQ(*locks.GetFailedLock(), c.busy);
    for (TListLocks::TLock lock :
         {TListLocks::kOperators, TListLocks::kObjects, TListLocks::kReports}) {
      EXPECT_FALSE(locks.IsHeld(lock));
      if (lock != c.busy) {
        EXPECT_TRUE(IsFree(m_set.Get(lock)));
      }
    }
  }
}

TEST_F(TListLocksTest, TheLogSemaphoreTakesItsPlaceInTheOrder) {
  {
    TListLocks locks(m_set, {{TListLocks::kScheduler, TListLocks::kWrite},
                             {TListLocks::kLogSemaphore, TListLocks::kWrite},
                             {TListLocks::kReports, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(TReadWriteLock::kInfinite));
    EXPECT_EQ(m_logSemaphore.Count(), 0);
  }
  EXPECT_EQ(m_logSemaphore.Count(), 1);

  // A semaphore not had in time fails like a lock: what was taken is given back.
  ASSERT_TRUE(m_logSemaphore.TryAcquire());
  {
    TListLocks locks(m_set, {{TListLocks::kObjects, TListLocks::kWrite},
                             {TListLocks::kLogSemaphore, TListLocks::kWrite}});
    EXPECT_FALSE(locks.Lock(20));
    EXPECT_EQ(locks.GetFailedLock(), TListLocks::kLogSemaphore);
    EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kObjects)));
  }
  EXPECT_TRUE(m_logSemaphore.Release());
}

TEST_F(TListLocksTest, OneLockGivenBackEarlyIsTakenAgainByTheNextLock) {
  TListLocks locks(m_set, {{TListLocks::kObjects, TListLocks::kWrite},
                           {TListLocks::kReports, TListLocks::kWrite}});
  ASSERT_TRUE(locks.Lock(0));
  locks.Unlock(TListLocks::kReports);
  EXPECT_FALSE(locks.IsHeld(TListLocks::kReports));
  EXPECT_TRUE(locks.IsHeld(TListLocks::kObjects));
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kReports)));
  ASSERT_TRUE(locks.Lock(0));
  EXPECT_TRUE(locks.IsHeld(TListLocks::kReports));
  locks.Unlock();
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kObjects)));
  EXPECT_TRUE(IsFree(m_set.Get(TListLocks::kReports)));
}

TEST_F(TListLocksTest, AnEarlierLockWithATimeOutIsAllowedWhileALaterOneIsHeld) {
  TListLocks later(m_set, {{TListLocks::kReports, TListLocks::kRead}});
  ASSERT_TRUE(later.Lock(TReadWriteLock::kInfinite));
  TListLocks earlier(m_set, {{TListLocks::kOperators, TListLocks::kWrite}});
  EXPECT_TRUE(earlier.Lock(10));
}

// Eight threads take random subsets, readers and writers mixed, some without limit and some
// with short time-outs, some nesting a second guard of earlier locks with a time-out. Every
// holder checks that a writer is alone. The test ends only if nothing deadlocks; under the
// thread sanitizer it also shows that the guard's hand-over is race-free.
TEST_F(TListLocksTest, RandomSubsetsFromEightThreadsNeverDeadlock) {
  constexpr int kThreads = 8;
  constexpr int kListLocks[] = {TListLocks::kOperators,    TListLocks::kOperatorGroups,
                                TListLocks::kActionLists,  TListLocks::kDependencyTrees,
                                TListLocks::kObjects,      TListLocks::kScheduler,
                                TListLocks::kLogSemaphore, TListLocks::kReports};
  // Plain counters guarded by the locks themselves: a writer not alone is a data race.
  std::array<int, TListLocks::kLockCount> guarded{};
  std::array<std::atomic<int>, TListLocks::kLockCount> writers{};
  std::atomic<int> exclusionErrors{0};
  std::atomic<int> rounds{0};
  std::atomic<int> failedWaits{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);

  const auto check = [&](TListLocks& locks, const std::array<TListLocks::TMode, 8>& modes,
                         const std::array<bool, 8>& wanted) {
    for (int lock : kListLocks) {
      if (!wanted[static_cast<size_t>(lock)] ||
          !locks.IsHeld(static_cast<TListLocks::TLock>(lock))) {
        continue;
      }
      const size_t i = static_cast<size_t>(lock);
      if (modes[i] == TListLocks::kWrite || lock == TListLocks::kLogSemaphore) {
        if (writers[i].fetch_add(1) != 0) ++exclusionErrors;
        ++guarded[i];
        writers[i].fetch_sub(1);
      } else {
        volatile int seen = guarded[i];
        (void)seen;
        if (writers[i].load() != 0) ++exclusionErrors;
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
      int own = 0;
      while (own < 50 || std::chrono::steady_clock::now() < deadline) {
        std::array<bool, 8> wanted{};
        std::array<TListLocks::TMode, 8> modes{};
        TListLocks locks(m_set, {});
        for (int lock : kListLocks) {
          if (random() % 3 != 0) continue;
          const size_t i = static_cast<size_t>(lock);
          wanted[i] = true;
          modes[i] = random() % 2 == 0 ? TListLocks::kRead : TListLocks::kWrite;
          locks.Add(static_cast<TListLocks::TLock>(lock), modes[i]);
        }
        const uint32_t timeout = random() % 2 == 0 ? TReadWriteLock::kInfinite : random() % 3;
        if (locks.Lock(timeout)) {
          check(locks, modes, wanted);
          // Sometimes a second guard of any locks, always with a time-out: out of order is
          // allowed then, and a refused or busy lock simply fails.
          if (random() % 4 == 0) {
            std::array<bool, 8> nestedWanted{};
            std::array<TListLocks::TMode, 8> nestedModes{};
            TListLocks nested(m_set, {});
            for (int lock : kListLocks) {
              const size_t i = static_cast<size_t>(lock);
              if (wanted[i] || random() % 4 != 0) continue;
              nestedWanted[i] = true;
              nestedModes[i] = random() % 2 == 0 ? TListLocks::kRead : TListLocks::kWrite;
              nested.Add(static_cast<TListLocks::TLock>(lock), nestedModes[i]);
            }
            if (nested.Lock(1 + random() % 2)) {
              check(nested, nestedModes, nestedWanted);
            } else {
              ++failedWaits;
            }
          }
          if (random() % 2 == 0) locks.Unlock();
        } else {
          EXPECT_NE(timeout, TReadWriteLock::kInfinite);
          EXPECT_TRUE(locks.GetFailedLock().has_value());
          ++failedWaits;
        }
        ++own;
        ++rounds;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(exclusionErrors.load(), 0);
  EXPECT_GE(rounds.load(), kThreads * 50);
  // Every lock is free again.
  for (int lock : kListLocks) {
    if (lock == TListLocks::kLogSemaphore) continue;
    EXPECT_TRUE(IsFree(m_set.Get(static_cast<TListLocks::TLock>(lock))));
  }
  EXPECT_EQ(m_logSemaphore.Count(), 1);
  RecordProperty("failed_waits", failedWaits.load());
}

#ifndef NDEBUG
TEST_F(TListLocksTest, AnEarlierLockWithoutLimitWhileALaterOneIsHeldAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const struct {
    TListLocks::TLock held;
    TListLocks::TLock wanted;
    const char* message;
  } kCases[] = {
      {TListLocks::kObjects, TListLocks::kOperators,
       "waiting without limit for the operators lock while holding the objects lock"},
      {TListLocks::kReports, TListLocks::kDependencyTrees,
       "waiting without limit for the dependency-trees lock while holding the reports lock"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(TListLocks::GetName(c.wanted));
    // Through two guards.
    EXPECT_DEATH(
        {
          TListLocks later(m_set, {{c.held, TListLocks::kRead}});
          later.Lock(TReadWriteLock::kInfinite);
          TListLocks earlier(m_set, {{c.wanted, TListLocks::kWrite}});
          earlier.Lock(TReadWriteLock::kInfinite);
        },
        c.message);
    // And past the guard, straight at the locks.
    EXPECT_DEATH(
        {
          m_set.Get(c.held).WriteLock(TReadWriteLock::kInfinite);
          m_set.Get(c.wanted).ReadLock(TReadWriteLock::kInfinite);
        },
        c.message);
  }
}
#endif

}  // namespace
}  // namespace ov
