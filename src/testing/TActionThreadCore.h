// Test helper: a manager in a fresh root folder with the recording fakes of the other
// subsystems, except that it gets the real action thread (waits shortened, recording executors
// for every type it carries out) and the real job builders. Tests set the knobs, then MakeCore,
// which starts the action thread; the system messages are kept. One test thread drives it; the
// messages may come from any thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actions/TActionJobBuilder.h"
#include "actions/TTavrixActionThread.h"
#include "core/TTavrixCore.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TRecordingExecutors.h"
#include "testing/TTempDir.h"

namespace ov {

// The recording factory, making the real action thread and the real job builders.
class TRealActionThreadFactory : public TRecordingCoreFactory {
 public:
  explicit TRealActionThreadFactory(TCallRecorder& recorder)
      : TRecordingCoreFactory(recorder), m_executors(recorder) {}

  // The thread's pause between jobs and its wait for the queue.
  std::chrono::milliseconds pause{1};
  std::chrono::milliseconds queueWait{TTavrixActionThread::kQueueWait};
  // Recording executors ("run <job>") for every type the thread carries out.
  bool recordJobs = true;
  // Called with the new thread after the recording executors were registered.
  std::function<void(TTavrixActionThread&)> setUpThread;

  std::unique_ptr<IActionThread> CreateActionThread(TTavrixCore& core) override {
    auto thread = std::make_unique<TTavrixActionThread>(core.GetActionContext());
    thread->SetPause(pause);
    thread->SetQueueWait(queueWait);
    if (recordJobs) m_executors.RegisterAll(*thread);
    if (setUpThread) setUpThread(*thread);
    m_builder = std::make_unique<TActionJobBuilder>(core.GetActionContext());
    jobBuilder = m_builder.get();
    return thread;
  }

 private:
  TRecordingExecutors m_executors;
  std::unique_ptr<TActionJobBuilder> m_builder;
};

class TActionThreadCore : public ::testing::Test {
 protected:
  static constexpr std::chrono::milliseconds kWait{10000};

  TActionThreadCore() : m_root(true), m_factory(m_recorder) {}
  // The manager stops before any fixture member goes: a derived fixture's members (the clock it
  // gave the manager, a peer) die before this base's destructor runs, while the manager's
  // threads and its shutdown may still call them.
  void TearDown() override {
    if (m_core) m_core->Shutdown();
  }
  ~TActionThreadCore() override {
    if (m_core) m_core->Shutdown();
  }

  // Makes the manager and starts its action thread unless told not to. The manager itself is
  // not resumed: no tick runs.
  void MakeCore(bool start = true) {
    m_core = std::make_unique<TTavrixCore>(m_factory);
    m_core->GetSystemLog().SetLogObserver([this](const TString& text, uint32_t group) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_messages.push_back(std::to_string(group) + ": " + text.Str());
    });
    if (start) StartThread();
  }
  void StartThread() { ASSERT_EQ(Thread().Start(), 0); }

  TTavrixActionThread& Thread() {
    return *static_cast<TTavrixActionThread*>(m_core->GetActionThread());
  }
  IActionJobBuilder& Builder() { return *m_factory.GetActionJobBuilder(); }
  // Hands a job to the manager's action thread as the action library does (the context's
  // QueueActionJob). REQUIRES: after MakeCore.
  void QueueJob(std::unique_ptr<TActionJob> job) { Context().QueueActionJob(std::move(job)); }
  // What the action library reaches of the manager. REQUIRES: after MakeCore.
  IActionContext& Context() { return m_core->GetActionContext(); }

  // The system messages as "<group>: <text>", in the order logged.
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_messages;
  }
  // The recorded jobs the executors ran ("run " left off), in order.
  std::vector<std::string> RunJobs() const {
    std::vector<std::string> jobs;
    for (const std::string& call : m_recorder.GetCallsStartingWith("run ")) {
      jobs.push_back(call.substr(4));
    }
    return jobs;
  }
  // Waits until the executors ran `count` jobs in all.
  bool WaitForJobs(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (m_recorder.GetCallsStartingWith("run ").size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRealActionThreadFactory m_factory;

 private:
  // Before the manager: its shutdown still logs.
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;

 protected:
  std::unique_ptr<TTavrixCore> m_core;
};

}  // namespace ov
