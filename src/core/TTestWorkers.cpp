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

class TTestWorkers::TWorker final : public platform::Thread {
 public:
  TWorker(std::shared_ptr<TState> state, CTestThread& first)
      : platform::Thread("test"), m_state(std::move(state)), m_test(&first) {
    SetAutoDelete(true);
  }

  // REQUIRES: m_state->mutex is held and this worker is idle (taken off the idle list).
  void Give(CTestThread& test) {
    m_test = &test;
    m_wake.notify_one();
  }
  // REQUIRES: m_state->mutex is held; stopping is set.
  void Wake() { m_wake.notify_one(); }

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
  // REQUIRES: hold owns m_state->mutex.
  bool Park(std::unique_lock<std::mutex>& hold) {
    m_state->idle.push_back(this);
    for (;;) {
      const bool woken = m_wake.wait_for(hold, m_state->idleLimit,
                                         [this] { return m_test != nullptr || m_state->stopping; });
      if (m_test != nullptr) return true;  // Start took it off the idle list
      if (woken || static_cast<int>(m_state->idle.size()) > kKeptIdle) break;
    }
    std::erase(m_state->idle, this);
    return false;
  }

  std::shared_ptr<TState> m_state;
  std::condition_variable m_wake;
  CTestThread* m_test;  // the next test; guarded by m_state->mutex once the thread runs
};

TTestWorkers::TTestWorkers() : m_state(std::make_shared<TState>()) {}

TTestWorkers::~TTestWorkers() { Stop(); }

int TTestWorkers::Start(CTestThread& test) {
  {
    std::lock_guard<std::mutex> hold(m_state->mutex);
    if (m_state->stopping) return ECANCELED;
    ++m_state->busy;
    if (!m_state->idle.empty()) {
      TWorker* worker = m_state->idle.back();
      m_state->idle.pop_back();
      worker->Give(test);
      return 0;
    }
    ++m_state->threads;
    ++m_state->started;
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
