#include "foundation/TTimedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace ov {
namespace {

using std::chrono::milliseconds;

// A timed lock gives up while another thread holds the mutex and takes it once that thread
// lets go; the waits the standard guards make all reach it.
TEST(TTimedMutexTest, TimedLocksWaitForTheHolder) {
  TTimedMutex mutex;
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    std::lock_guard<TTimedMutex> hold(mutex);
    held.store(true);
    while (!release.load()) std::this_thread::sleep_for(milliseconds(1));
  });
  while (!held.load()) std::this_thread::yield();
  EXPECT_FALSE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock_for(milliseconds(20)));
  {
    std::unique_lock<TTimedMutex> timed(mutex, milliseconds(1));
    EXPECT_FALSE(timed.owns_lock());
  }
  release.store(true);
  {
    // Far longer than the holder needs to let go.
    std::unique_lock<TTimedMutex> timed(mutex, milliseconds(30000));
    EXPECT_TRUE(timed.owns_lock());
  }
  holder.join();
  // Free again, for each kind of lock.
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
  EXPECT_TRUE(mutex.try_lock_until(std::chrono::system_clock::now()));
  mutex.unlock();
}

// Counted under the mutex from several threads, through timed locks only: no increment lost.
TEST(TTimedMutexTest, GuardsACounterAcrossThreads) {
  TTimedMutex mutex;
  int counter = 0;
  std::thread threads[4];
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < 1000; ++i) {
        std::unique_lock<TTimedMutex> hold(mutex, milliseconds(30000));
        ASSERT_TRUE(hold.owns_lock());
        ++counter;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 4000);
}

}  // namespace
}  // namespace ov
