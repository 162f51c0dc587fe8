#include "core/TTestWorkers.h"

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
    delete &test;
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

void TTestWorkers::Stop() {
  std::unique_lock<std::mutex> hold(m_state->mutex);
  m_state->stopping = true;
  for (TWorker* worker : m_state->idle) worker->Wake();
  // The busy ones left are abandoned tests that may never return; they keep the state alive.
  m_state->changed.wait(hold, [this] { return m_state->threads == m_state->busy; });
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

long TTestWorkers::GetStartedCount() const {
  std::lock_guard<std::mutex> hold(m_state->mutex);
  return m_state->started;
}

}  // namespace ov
