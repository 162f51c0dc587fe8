#include "core/TTestWorkers.h"

#include <algorithm>
#include <cerrno>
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
      const bool reusable = RunOne(*test);
      std::unique_lock<std::mutex> hold(m_state->mutex);
      --m_state->busy;
      // A queued test is taken ahead of parking, also while stopping: the stop waits for it.
      if (reusable && !m_state->queue.empty()) {
        m_test = m_state->queue.front();
        m_state->queue.pop_front();
        ++m_state->busy;
        m_state->lastTake = std::chrono::steady_clock::now();
        continue;
      }
      if (!reusable || m_state->stopping || !Park(hold)) {
        --m_state->threads;
        m_state->changed.notify_all();
        return;
      }
    }
  }

 private:
  // Runs and deletes one test; false when this thread must not take another.
  static bool RunOne(CTestThread& test) {
    try {
      test.Run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Unhandled error in test thread: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Unhandled error in test thread: unknown exception\n");
    }
    // A thread whose test was given up ran something that hung once: it is not trusted
    // with another test.
    const bool abandoned = test.EndedAbandoned();
    test.Release();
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

int TTestWorkers::Start(CTestThread& test) {
  std::shared_ptr<TWake> wake;
  {
    std::lock_guard<std::mutex> hold(m_state->mutex);
    if (m_state->stopping) return ECANCELED;
    ++m_state->busy;
    if (!m_state->idle.empty()) {
      TWorker* worker = m_state->idle.back();
      m_state->idle.pop_back();
      wake = worker->Give(test);
    } else {
      ++m_state->threads;
      ++m_state->started;
    }
  }
  if (wake) {
    wake->Post();
    return 0;
  }
  // The thread is created outside the mutex: a start takes tens of microseconds.
  auto* worker = new TWorker(m_state, test);
  const int rc = worker->Start();
  if (rc != 0) {
    delete worker;
    std::lock_guard<std::mutex> hold(m_state->mutex);
    --m_state->busy;
    --m_state->threads;
    m_state->changed.notify_all();
  }
  return rc;
}

std::vector<CTestThread*> TTestWorkers::GiveEach(const std::shared_ptr<TState>& state,
                                                 std::unique_lock<std::mutex>& hold,
                                                 std::vector<CTestThread*> tests) {
  std::vector<std::shared_ptr<TWake>> wakes;
  std::vector<CTestThread*> fresh;
  for (CTestThread* test : tests) {
    ++state->busy;
    if (!state->idle.empty()) {
      TWorker* worker = state->idle.back();
      state->idle.pop_back();
      wakes.push_back(worker->Give(*test));
    } else {
      ++state->threads;
      ++state->started;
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
    state->busy -= static_cast<int>(failed.size());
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
  const bool wasEmpty = m_state->queue.empty();
  m_state->queue.insert(m_state->queue.end(), tests.begin(), tests.end());
  if (wasEmpty) m_state->lastTake = std::chrono::steady_clock::now();
  // Threads beyond the processors would only take turns on them: the busy ones take the
  // rest as they finish, and the watch steps in when they are slow.
  const int awake = m_state->awakeLimit > 0 ? m_state->awakeLimit : processors;
  const size_t wanted =
      std::min(m_state->queue.size(), static_cast<size_t>(std::max(0, awake - m_state->busy)));
  if (wanted > 0) {
    const auto end = m_state->queue.begin() + static_cast<std::ptrdiff_t>(wanted);
    std::vector<CTestThread*> given(m_state->queue.begin(), end);
    m_state->queue.erase(m_state->queue.begin(), end);
    std::vector<CTestThread*> failed = GiveEach(m_state, hold, std::move(given));
    // No thread for them now: back to the queue's head, where the watch tries again.
    m_state->queue.insert(m_state->queue.begin(), failed.begin(), failed.end());
  }
  const bool watchAsleep = wasEmpty && !m_state->queue.empty();
  hold.unlock();
  if (watchAsleep) m_state->queueChanged.notify_one();
  return 0;
}

void TTestWorkers::WatchQueue(const std::shared_ptr<TState>& state) {
  std::unique_lock<std::mutex> hold(state->mutex);
  for (;;) {
    if (state->queue.empty()) {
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
    // whole queue gets threads.
    const size_t more = state->stopping ? state->queue.size()
                                        : std::min(state->queue.size(),
                                                   static_cast<size_t>(std::max(1, state->busy)));
    if (!state->stopping) ++state->stalls;
    const auto end = state->queue.begin() + static_cast<std::ptrdiff_t>(more);
    std::vector<CTestThread*> waiting(state->queue.begin(), end);
    state->queue.erase(state->queue.begin(), end);
    std::vector<CTestThread*> failed = GiveEach(state, hold, std::move(waiting));
    // The next stall counts from here; tests no thread could be started for are tried again
    // then.
    state->queue.insert(state->queue.begin(), failed.begin(), failed.end());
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
        hold, [this] { return m_state->queue.empty() && m_state->threads == m_state->busy; });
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
  return static_cast<int>(m_state->queue.size());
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
