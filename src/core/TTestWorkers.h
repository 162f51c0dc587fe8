// TTestWorkers: the threads that run the agents' tests. A finished test's thread takes the
// next queued test, or parks and takes the next test handed over; a new thread starts only
// when none is idle. One test per thread at a time, so a hung test keeps its thread; tests
// queued behind busy threads get threads of their own once the queue stands still for the
// take limit, so a hung test holds another up a few take limits at most, and never the tick.
// The threads have a bound (the thread limit): beyond it tests wait in the due queue, in two
// lanes (TWaitingTests): the tests of agents whose last test failed may hold at most half of
// the threads.
// Owned by the manager; thread-safe. Its threads share its state, so a thread still running an
// abandoned test may outlive the owner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/TWaitingTests.h"

namespace ov {

class CTestThread;

namespace platform {
class Thread;
}

class TTestWorkers {
 public:
  // Idle threads kept however long they wait; those above this number end after the idle
  // limit.
  static constexpr int kKeptIdle = 4;
  static constexpr std::chrono::milliseconds kDefaultIdleLimit{60000};
  // How long the queue may stand still before its tests get threads of their own: several
  // of the scheduler's slices (a few ms each), so that threads only waiting for a busy
  // processor are not taken for hung ones; short against the seconds of a test interval.
  static constexpr std::chrono::milliseconds kDefaultTakeLimit{20};

  // The thread limit when nobody sets one: sized to the processors, with room for tests
  // that wait on the network.
  static int DefaultThreadLimit();

  TTestWorkers();
  // Stop.
  ~TTestWorkers();
  TTestWorkers(const TTestWorkers&) = delete;
  TTestWorkers& operator=(const TTestWorkers&) = delete;

  // Runs the test on an idle thread, or on a new one when none is idle. Returns 0, the error
  // of the thread's creation, or ECANCELED after Stop; on an error the test stays the
  // caller's. On success the thread releases the test when it has run.
  int Start(CTestThread& test);

  // Hands several tests over at once (the test pass), in order. They are queued: a thread
  // that finishes a test takes the next queued one instead of parking, and parked threads
  // are woken (or new ones started) only while fewer threads are busy than the processors
  // this process may run on, as more could not run at once anyway. Whenever nothing has
  // been taken from the queue for the take limit (its threads all wait on slow or hung
  // tests), queued tests get threads of their own, as many as are busy, and so on at each
  // further stall: a test waits behind hung ones a few take limits at most. Returns 0, or
  // ECANCELED after Stop; the tests then stay the caller's. On success each test is released
  // when it has run.
  int StartBatch(std::span<CTestThread* const> tests);

  // Ends the idle threads and every thread as soon as its test returns (after the queued
  // tests, which get threads at once); waits for all but those whose test was abandoned.
  // Later Starts are refused.
  void Stop();

  // How long an idle thread above kKeptIdle waits for a test before it ends (tests shorten it).
  void SetIdleLimit(std::chrono::milliseconds limit);
  // How long the queue may stand still (tests lengthen it); the number of busy threads up to
  // which a batch wakes more (0: the processors this process may run on; tests set it).
  void SetTakeLimit(std::chrono::milliseconds limit);
  void SetAwakeLimit(int threads);
  // The most threads that run tests at once (0: no bound; the owner sets the setting's
  // value). Tests of agents whose last test failed may hold half of them (at least one).
  // While stopping there is no bound: the queued tests end at once on the stop, and must
  // not wait for hung ones.
  void SetThreadLimit(int threads);
  int GetThreadLimit() const;

  // Threads alive (idle or running a test) and idle now (for diagnostics and tests).
  int GetThreadCount() const;
  int GetIdleCount() const;
  // Threads started so far.
  long GetStartedCount() const;
  // Tests handed over and not yet taken by a thread (both lanes).
  int GetQueuedCount() const;
  // The most threads alive at once so far.
  int GetPeakThreadCount() const;
  // Times the queue stood still and its tests were given threads of their own.
  long GetStallCount() const;

 private:
  class TWorker;
  // A parked thread's own wake-up, apart from the state's mutex: the thread that hands it a
  // test wakes it after letting go of that mutex, so the woken thread never starts by
  // waiting for it. Shared, so that the waker may still touch it however soon the woken
  // thread ends.
  struct TWake {
    std::mutex mutex;
    std::condition_variable posted;
    bool isPosted = false;
    // Wakes the thread (or makes its next wait return at once).
    void Post();
    // True when posted within the time-out; consumes the post.
    bool Wait(std::chrono::milliseconds timeout);
  };
  struct TState {
    mutable std::mutex mutex;
    std::condition_variable changed;  // a thread ended
    std::condition_variable queueChanged;  // for the queue's watch
    std::vector<TWorker*> idle;       // newest last: the warmest thread is reused first
    TWaitingTests queue;  // handed over, not yet taken
    std::chrono::steady_clock::time_point lastTake;  // or the queue's filling from empty
    int threads = 0;
    int busy = 0;  // tests given to a thread (running or about to)
    int failedBusy = 0;  // of them, tests from the second lane
    int peakThreads = 0;
    int threadLimit = 0;
    long started = 0;
    long stalls = 0;
    bool stopping = false;
    std::chrono::milliseconds idleLimit = kDefaultIdleLimit;
    std::chrono::milliseconds takeLimit = kDefaultTakeLimit;
    int awakeLimit = 0;
  };

  // How many more tests may be given threads now (parked ones and new ones within the
  // limit); unbounded while stopping.
  static size_t Room(const TState& state);
  // Takes the next test a thread may run now: the first lane's head, else the second lane's
  // while it holds fewer than its share of the threads; null when none. Counts it busy.
  // REQUIRES: state.mutex is held.
  static CTestThread* TakeNext(TState& state);
  // Puts tests no thread could be started for back at their lanes' heads, in order.
  static void Requeue(TState& state, const std::vector<CTestThread*>& tests);
  // Takes up to `count` tests as TakeNext does, no more than Room.
  static std::vector<CTestThread*> TakeUpTo(TState& state, size_t count);
  // Gives each test a thread: a parked one, else a new one. Returns the tests no thread
  // could be started for. REQUIRES: hold owns m_state->mutex (and owns it again on return).
  static std::vector<CTestThread*> GiveEach(const std::shared_ptr<TState>& state,
                                            std::unique_lock<std::mutex>& hold,
                                            std::vector<CTestThread*> tests);
  // The queue's watch: gives the queued tests threads of their own when the queue stands
  // still. Runs until Stop, on a thread of its own started with the first batch.
  static void WatchQueue(const std::shared_ptr<TState>& state);

  std::shared_ptr<TState> m_state;
  std::mutex m_watchMutex;  // over m_watch's start and end
  std::unique_ptr<platform::Thread> m_watch;
};

}  // namespace ov
