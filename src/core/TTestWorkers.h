// TTestWorkers: the threads that run the agents' tests. A finished test's thread parks and
// takes the next test; a new thread starts only when none is idle. Each test still has a
// thread of its own while it runs, so a hung test keeps its thread and never holds up the
// tick or another test. Owned by the manager; thread-safe. Its threads share its state, so a
// thread still running an abandoned test may outlive the owner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace ov {

class CTestThread;

class TTestWorkers {
 public:
  // Idle threads kept however long they wait; those above this number end after the idle
  // limit.
  static constexpr int kKeptIdle = 4;
  static constexpr std::chrono::milliseconds kDefaultIdleLimit{60000};

  TTestWorkers();
  // Stop.
  ~TTestWorkers();
  TTestWorkers(const TTestWorkers&) = delete;
  TTestWorkers& operator=(const TTestWorkers&) = delete;

  // Runs the test on an idle thread, or on a new one when none is idle. Returns 0, the error
  // of the thread's creation, or ECANCELED after Stop; on an error the test stays the
  // caller's. On success the thread deletes the test when it has run.
  int Start(CTestThread& test);

  // Ends the idle threads and every thread as soon as its test returns; waits for all but
  // those whose test was abandoned. Later Starts are refused.
  void Stop();

  // How long an idle thread above kKeptIdle waits for a test before it ends (tests shorten it).
  void SetIdleLimit(std::chrono::milliseconds limit);

  // Threads alive (idle or running a test) and idle now (for diagnostics and tests).
  int GetThreadCount() const;
  int GetIdleCount() const;
  // Threads started so far.
  long GetStartedCount() const;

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
    std::vector<TWorker*> idle;       // newest last: the warmest thread is reused first
    int threads = 0;
    int busy = 0;
    long started = 0;
    bool stopping = false;
    std::chrono::milliseconds idleLimit = kDefaultIdleLimit;
  };

  std::shared_ptr<TState> m_state;
};

}  // namespace ov
