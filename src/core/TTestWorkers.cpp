#include "core/TTestWorkers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "core/CTestThread.h"
#include "foundation/TReadWriteLock.h"
#include "platform/Thread.h"

namespace ov {

void TTestWorkers::TWake::Post() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    isPosted = true;
  }
  // Outside the mutex: a waiter woken while it is still held would at once sleep again.
  posted.notify_one();
}

bool TTestWorkers::TWake::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(mutex);
  if (!posted.wait_for(hold, timeout, [this] { return isPosted; })) return false;
  isPosted = false;
  return true;
}

class TTestWorkers::TWorker final : public platform::Thread {
 public:
  TWorker(std::shared_ptr<TState> state, CTestThread& first)
      : platform::Thread("test"),
        m_state(std::move(state)),
        m_wake(std::make_shared<TWake>()),
        m_test(&first) {
    SetAutoDelete(true);
  }

  // Hands the test to this idle worker (taken off the idle list); the returned wake-up is
  // posted by the caller once it has let go of the state's mutex.
  // REQUIRES: m_state->mutex is held.
  std::shared_ptr<TWake> Give(CTestThread& test) {
    m_test = &test;
    return m_wake;
  }
  // REQUIRES: m_state->mutex is held; stopping is set.
  void Wake() { m_wake->Post(); }

 protected:
  void Run() override {
    for (;;) {
      CTestThread* test = m_test;
      m_test = nullptr;
      // Read ahead: the test may be gone once it has run.
      const bool afterFailure = test->IsAfterFailure();
      const bool reusable = RunOne(*test);
      std::unique_lock<std::mutex> hold(m_state->mutex);
      --m_state->busy;
      if (afterFailure) --m_state->failedBusy;
      // A queued test is taken ahead of parking, also while stopping: the stop waits for it.
      if (reusable) m_test = TakeNext(*m_state);
      if (m_test != nullptr) {
        m_state->lastTake = std::chrono::steady_clock::now();
        continue;
      }
      if (!reusable || m_state->stopping || !Park(hold)) {
        --m_state->threads;
        m_state->changed.notify_all();
        // The queue may wait on a lane's share that this thread's end does not free: the
        // watch looks again (its take limit from now on).
        if (!m_state->queue.Empty()) m_state->queueChanged.notify_one();
        return;
      }
    }
  }

 private:
  // Runs and deletes one test; false when this thread must not take another.
  static bool RunOne(CTestThread& test) {
    bool ended = true;
    try {
      ended = test.Run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Unhandled error in test thread: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Unhandled error in test thread: unknown exception\n");
    }
    // A test that now waits with no thread is no longer this one's: its wait's end hands it
    // to a worker again. A thread whose test was given up ran something that hung once: it
    // is not trusted with another test.
    bool abandoned = false;
    if (ended) {
      abandoned = test.EndedAbandoned();
      test.Release();
    }
    // Every test starts with no lock held; one left held would be refused to the next test
    // on this thread (and never released).
    const int held = TReadWriteLock::HeldByCallingThread();
    if (held != 0) {
      std::fprintf(stderr, "A test returned holding %d lock(s); its thread ends\n", held);
      std::fflush(stderr);
#ifndef NDEBUG
      std::abort();
#endif
      return false;
    }
    return !abandoned;
  }

  // Waits on the idle list for the next test; false when the thread should end instead.
  // The wait itself is on the thread's own wake-up, without the state's mutex.
  // REQUIRES: hold owns m_state->mutex (and owns it again on return).
  bool Park(std::unique_lock<std::mutex>& hold) {
    m_state->idle.push_back(this);
    for (;;) {
      const std::chrono::milliseconds limit = m_state->idleLimit;
      hold.unlock();
      const bool woken = m_wake->Wait(limit);
      hold.lock();
      if (m_test != nullptr) return true;  // Start took it off the idle list
      if (m_state->stopping) break;
      // A post without a test is one that Stop left behind; a time-out ends the thread
      // only while more than the kept number wait.
      if (!woken && static_cast<int>(m_state->idle.size()) > kKeptIdle) break;
    }
    std::erase(m_state->idle, this);
    return false;
  }

  std::shared_ptr<TState> m_state;
  std::shared_ptr<TWake> m_wake;
  CTestThread* m_test;  // the next test; guarded by m_state->mutex once the thread runs
};

TTestWorkers::TTestWorkers() : m_state(std::make_shared<TState>()) {}

TTestWorkers::~TTestWorkers() { Stop(); }

int TTestWorkers::DefaultThreadLimit() {
  // Enough to keep every processor busy with tests that compute, and a few dozen more that
  // wait on answering hosts between their steps; the tests of silent hosts get half.
  return 32 + 2 * platform::Thread::UsableProcessors();
}

size_t TTestWorkers::Room(const TState& state) {
  if (state.stopping || state.threadLimit <= 0) return SIZE_MAX;
  return state.idle.size() + static_cast<size_t>(std::max(0, state.threadLimit - state.threads));
}

CTestThread* TTestWorkers::TakeNext(TState& state) {
  const int share =
      state.threadLimit > 0 ? TWaitingTests::FailedShare(state.threadLimit) : INT_MAX;
  CTestThread* test = state.queue.Take(state.failedBusy, share, state.stopping);
  if (test == nullptr) return nullptr;
  ++state.busy;
  if (test->IsAfterFailure()) ++state.failedBusy;
  return test;
}

void TTestWorkers::Requeue(TState& state, const std::vector<CTestThread*>& tests) {
  for (auto it = tests.rbegin(); it != tests.rend(); ++it) state.queue.PushFront(*it);
}

std::vector<CTestThread*> TTestWorkers::TakeUpTo(TState& state, size_t count) {
  std::vector<CTestThread*> tests;
  count = std::min(count, Room(state));
  while (tests.size() < count) {
    CTestThread* test = TakeNext(state);
    if (test == nullptr) break;
    tests.push_back(test);
  }
  return tests;
}

int TTestWorkers::Start(CTestThread& test) {
  std::shared_ptr<TWake> wake;
  CTestThread* next = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_state->mutex);
    if (m_state->stopping) return ECANCELED;
    // At the bound (or its lane's share), the test waits in its lane: a busy thread takes
    // it when it finishes.
    m_state->queue.Push(&test);
    if (Room(*m_state) == 0) return 0;
    // Tests queued ahead go first; this one then waits its turn.
    next = TakeNext(*m_state);
    if (next == nullptr) return 0;
    if (!m_state->idle.empty()) {
      TWorker* worker = m_state->idle.back();
      m_state->idle.pop_back();
      wake = worker->Give(*next);
    } else {
      ++m_state->threads;
      ++m_state->started;
      m_state->peakThreads = std::max(m_state->peakThreads, m_state->threads);
    }
  }
  if (wake) {
    wake->Post();
    return 0;
  }
  // The thread is created outside the mutex: a start takes tens of microseconds.
  auto* worker = new TWorker(m_state, *next);
  const int rc = worker->Start();
  if (rc == 0) return 0;
  delete worker;
  std::lock_guard<std::mutex> hold(m_state->mutex);
  --m_state->busy;
  if (next->IsAfterFailure()) --m_state->failedBusy;
  --m_state->threads;
  m_state->changed.notify_all();
  if (next == &test) return rc;
  // A queued test it was for: back to its lane's head, where the watch tries again.
  Requeue(*m_state, {next});
  return 0;
}

std::vector<CTestThread*> TTestWorkers::GiveEach(const std::shared_ptr<TState>& state,
                                                 std::unique_lock<std::mutex>& hold,
                                                 std::vector<CTestThread*> tests) {
  std::vector<std::shared_ptr<TWake>> wakes;
  std::vector<CTestThread*> fresh;
  for (CTestThread* test : tests) {
    if (!state->idle.empty()) {
      TWorker* worker = state->idle.back();
      state->idle.pop_back();
      wakes.push_back(worker->Give(*test));
    } else {
      ++state->threads;
      ++state->started;
      state->peakThreads = std::max(state->peakThreads, state->threads);
      fresh.push_back(test);
    }
  }
  hold.unlock();
  // Posted and started outside the mutex, as in Start.
  for (const std::shared_ptr<TWake>& wake : wakes) wake->Post();
  std::vector<CTestThread*> failed;
  for (CTestThread* test : fresh) {
    auto* worker = new TWorker(state, *test);
    if (worker->Start() != 0) {
      delete worker;
      failed.push_back(test);
    }
  }
  hold.lock();
  if (!failed.empty()) {
    for (CTestThread* test : failed) {
      --state->busy;
      if (test->IsAfterFailure()) --state->failedBusy;
    }
    state->threads -= static_cast<int>(failed.size());
    state->changed.notify_all();
  }
  return failed;
}

int TTestWorkers::StartBatch(std::span<CTestThread* const> tests) {
  if (tests.empty()) return 0;
  {
    std::lock_guard<std::mutex> watch(m_watchMutex);
    if (!m_watch) {
      auto thread = std::make_unique<platform::Thread>("test-queue",
                                                       [state = m_state] { WatchQueue(state); });
      if (const int rc = thread->Start(); rc != 0) return rc;
      m_watch = std::move(thread);
    }
  }
  const int processors = platform::Thread::UsableProcessors();
  std::unique_lock<std::mutex> hold(m_state->mutex);
  if (m_state->stopping) return ECANCELED;
  const bool wasEmpty = m_state->queue.Empty();
  for (CTestThread* test : tests) m_state->queue.Push(test);
  if (wasEmpty) m_state->lastTake = std::chrono::steady_clock::now();
  // Threads beyond the processors would only take turns on them: the busy ones take the
  // rest as they finish, and the watch steps in when they are slow.
  const int awake = m_state->awakeLimit > 0 ? m_state->awakeLimit : processors;
  const auto wanted = static_cast<size_t>(std::max(0, awake - m_state->busy));
  if (wanted > 0) {
    std::vector<CTestThread*> given = TakeUpTo(*m_state, wanted);
    // No thread for them now: back to the queue's head, where the watch tries again.
    Requeue(*m_state, GiveEach(m_state, hold, std::move(given)));
  }
  const bool watchAsleep = wasEmpty && !m_state->queue.Empty();
  hold.unlock();
  if (watchAsleep) m_state->queueChanged.notify_one();
  return 0;
}

void TTestWorkers::WatchQueue(const std::shared_ptr<TState>& state) {
  std::unique_lock<std::mutex> hold(state->mutex);
  for (;;) {
    if (state->queue.Empty()) {
      if (state->stopping) return;
      state->queueChanged.wait(hold);
      continue;
    }
    const auto due = state->lastTake + state->takeLimit;
    // While stopping, the stop waits for the queue: no time is left to wait for a take.
    if (!state->stopping && std::chrono::steady_clock::now() < due) {
      state->queueChanged.wait_until(hold, due);
      continue;
    }
    // As many more threads as are busy: each stall doubles the threads on the queue, so a
    // few stalls give every test a thread when the busy ones are all slow or hung, while a
    // stall that only means the processor was busy costs a thread or two. Stopping, the
    // whole queue gets threads. At the thread limit nothing more is given: the tests wait
    // their turn in their lanes.
    const size_t queued = state->queue.Size();
    const size_t more =
        state->stopping ? queued : std::min(queued, static_cast<size_t>(std::max(1, state->busy)));
    std::vector<CTestThread*> waiting = TakeUpTo(*state, more);
    if (!state->stopping && !waiting.empty()) ++state->stalls;
    // The next stall counts from here; tests no thread could be started for are tried again
    // then.
    Requeue(*state, GiveEach(state, hold, std::move(waiting)));
    state->lastTake = std::chrono::steady_clock::now();
  }
}

void TTestWorkers::Stop() {
  {
    std::unique_lock<std::mutex> hold(m_state->mutex);
    m_state->stopping = true;
    for (TWorker* worker : m_state->idle) worker->Wake();
    m_state->queueChanged.notify_all();
    // The busy ones left are abandoned tests that may never return; they keep the state
    // alive. Queued tests are run first: each holds the manager's registration.
    m_state->changed.wait(
        hold, [this] { return m_state->queue.Empty() && m_state->threads == m_state->busy; });
  }
  std::lock_guard<std::mutex> watch(m_watchMutex);
  if (m_watch) {
    m_watch->Join();
    m_watch.reset();
  }
}

void TTestWorkers::SetIdleLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  m_state->idleLimit = limit;
}

int TTestWorkers::GetThreadCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->threads;
}

int TTestWorkers::GetIdleCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return static_cast<int>(m_state->idle.size());
}

void TTestWorkers::SetTakeLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  m_state->takeLimit = limit;
}

void TTestWorkers::SetAwakeLimit(int threads) {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  m_state->awakeLimit = threads;
}

int TTestWorkers::GetQueuedCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return static_cast<int>(m_state->queue.Size());
}

int TTestWorkers::GetPeakThreadCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->peakThreads;
}

void TTestWorkers::SetThreadLimit(int threads) {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  m_state->threadLimit = std::max(0, threads);
}

int TTestWorkers::GetThreadLimit() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->threadLimit;
}

long TTestWorkers::GetStallCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->stalls;
}

long TTestWorkers::GetStartedCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->started;
}

}  // namespace ov
