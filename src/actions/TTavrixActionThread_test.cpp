#include "actions/TTavrixActionThread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "actions/TWindowsCommandJob.h"
#include "platform/Event.h"
#include "testing/TActionThreadCore.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

TPtrArray<TString> Numbers() {
  TPtrArray<TString> numbers;
  numbers.Add(TString("+4917"));
  return numbers;
}

// A job that counts its destruction.
class TCountedJob : public TActionJob {
 public:
  TCountedJob(int32_t type, uint32_t logGroupId, std::atomic<int>& destroyed)
      : TActionJob(type, logGroupId), m_destroyed(destroyed) {}
  ~TCountedJob() override { ++m_destroyed; }

 private:
  std::atomic<int>& m_destroyed;
};

// Holds a semaphore's count on a thread of its own until released.
class TSemaphoreHolder {
 public:
  explicit TSemaphoreHolder(platform::Semaphore& semaphore)
      : m_thread([this, &semaphore] {
          semaphore.Acquire();
          m_held.Set();
          m_release.Wait();
          semaphore.Release();
        }) {
    m_held.Wait();
  }
  ~TSemaphoreHolder() {
    m_release.Set();
    m_thread.join();
  }

 private:
  platform::Event m_held{platform::Event::Mode::kManualReset};
  platform::Event m_release{platform::Event::Mode::kManualReset};
  std::thread m_thread;
};

class TTavrixActionThreadTest : public TActionThreadCore {
 protected:
  bool WaitForMessages(size_t count) {
    return WaitUntil([&] { return Messages().size() >= count; }, kWait);
  }
};

TEST_F(TTavrixActionThreadTest, JobsRunInQueueOrderAtLeastThePauseApart) {
  static constexpr std::chrono::milliseconds kPause{150};
  struct TRun {
    std::string name;
    Clock::time_point start;
    Clock::time_point end;
  };
  std::mutex mutex;
  std::vector<TRun> runs;
  m_factory.pause = kPause;
  m_factory.recordJobs = false;
  m_factory.setUpThread = [&](TTavrixActionThread& thread) {
    thread.RegisterExecutor<TWindowsCommandJob>(
        TWindowsCommandJob::kType, [&](TWindowsCommandJob& job) {
          TRun run{job.command.Str(), Clock::now(), {}};
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          run.end = Clock::now();
          std::lock_guard<std::mutex> hold(mutex);
          runs.push_back(run);
        });
  };
  MakeCore(false);
  QueueJob(Builder().MakeWindowsCommandJob("first", {}, 0));
  QueueJob(Builder().MakeWindowsCommandJob("second", {}, 0));
  StartThread();
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::lock_guard<std::mutex> hold(mutex);
        return runs.size() == 2;
      },
      kWait));
  std::lock_guard<std::mutex> hold(mutex);
  EXPECT_EQ(runs[0].name, "first");
  EXPECT_EQ(runs[1].name, "second");
  EXPECT_GE(runs[1].start - runs[0].end, kPause);
}

TEST_F(TTavrixActionThreadTest, JobsWithoutWorkOrExecutorAreDestroyedUnrun) {
  static const struct {
    const char* name;
    int32_t type;
    Lines messages;
  } kCases[] = {
      {"reboot host (5)", 5, {}},
      {"list reset (6)", 6, {}},
      {"create report (18)", 18, {}},
      {"a type past the table (22)", 22, {}},
      {"type 0", 0, {}},
      {"a negative type", -3, {}},
      {"a type without a registered executor (12)",
       12,
       {"7: Action of type 12 not carried out, this server has no executor for it"}},
  };
  m_factory.recordJobs = false;
  m_factory.setUpThread = [this](TTavrixActionThread& thread) {
    for (const int32_t type : {5, 6, 18, 22, 0, 20}) {
      EXPECT_FALSE(thread.RegisterExecutor(type, [](TActionJob&) {})) << type;
    }
    // The marker that tells the jobs before it have been handled.
    thread.RegisterExecutor(1, [this](TActionJob&) { m_recorder.Record("run marker"); });
  };
  MakeCore();
  std::atomic<int> destroyed{0};
  size_t markers = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    destroyed = 0;
    const size_t messagesBefore = Messages().size();
    m_core->GetActionContext().QueueActionJob(std::make_unique<TCountedJob>(c.type, 7, destroyed));
    m_core->GetActionContext().QueueActionJob(std::make_unique<TCountedJob>(1, 0, destroyed));
    ASSERT_TRUE(WaitForJobs(++markers));
    ASSERT_TRUE(WaitUntil([&] { return destroyed.load() == 2; }, kWait));
    const Lines all = Messages();
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end()),
              c.messages);
  }
}

TEST_F(TTavrixActionThreadTest, JobsQueuedBeforeTheShutdownAllRun) {
  // The first job holds the thread until the shutdown has begun, so the other two are still
  // queued when the running flag drops.
  m_factory.pause = std::chrono::milliseconds(20);
  m_factory.recordJobs = false;
  m_factory.setUpThread = [this](TTavrixActionThread& thread) {
    thread.RegisterExecutor<TWindowsCommandJob>(
        TWindowsCommandJob::kType, [this](TWindowsCommandJob& job) {
          if (job.command == "first") {
            EXPECT_TRUE(WaitUntil([this] { return !m_core->IsRunning(); }, kWait));
          }
          m_recorder.Record("run " + job.command.Str());
        });
  };
  MakeCore();
  for (const char* name : {"first", "second", "third"}) {
    QueueJob(Builder().MakeWindowsCommandJob(name, {}, 0));
  }
  m_core->Shutdown();
  EXPECT_EQ(m_core->GetActionThread(), nullptr);
  EXPECT_EQ(RunJobs(), (Lines{"first", "second", "third"}));
}

TEST_F(TTavrixActionThreadTest, AThrowingExecutorDoesNotStopTheThread) {
  m_factory.setUpThread = [](TTavrixActionThread& thread) {
    thread.RegisterExecutor(3, [](TActionJob&) { throw std::runtime_error("no such program"); });
  };
  MakeCore();
  QueueJob(Builder().MakeWindowsCommandJob("broken", {}, 4));
  QueueJob(Builder().MakeMailToAddressesJob({}, "after", "it", 0));
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_EQ(RunJobs(), Lines{"mail 0  parts: to  | after | it"});
  EXPECT_EQ(Messages(),
            Lines{"4: Exception caught in the action thread (action type 3): no such program"});
}

TEST_F(TTavrixActionThreadTest, AJobOfAnotherClassNeverReachesATypedExecutor) {
  m_factory.recordJobs = false;
  m_factory.setUpThread = [this](TTavrixActionThread& thread) {
    thread.RegisterExecutor<TWindowsCommandJob>(
        TWindowsCommandJob::kType,
        [this](TWindowsCommandJob& job) { m_recorder.Record("run " + job.command.Str()); });
  };
  MakeCore();
  std::atomic<int> destroyed{0};
  m_core->GetActionContext().QueueActionJob(std::make_unique<TCountedJob>(3, 2, destroyed));
  QueueJob(Builder().MakeWindowsCommandJob("real", {}, 0));
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_EQ(RunJobs(), Lines{"real"});
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(Messages(), Lines{"2: Action of type 3 not carried out, its job is of another kind"});
}

TEST_F(TTavrixActionThreadTest, AHeldQueueRefusesTheJobAndTheManagerFreesIt) {
  m_factory.queueWait = std::chrono::milliseconds(50);
  MakeCore(false);
  TTavrixActionThread& thread = Thread();
  std::atomic<int> destroyed{0};
  {
    TSemaphoreHolder holder(thread.GetQueueSemaphore());
    auto job = std::make_unique<TCountedJob>(1, 0, destroyed);
    const auto asked = Clock::now();
    EXPECT_FALSE(thread.AddJob(job.get()));
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(50));
    EXPECT_EQ(thread.GetQueueLength(), 0u);
    // Still the caller's.
    EXPECT_EQ(destroyed.load(), 0);
    job.reset();
    EXPECT_EQ(destroyed.load(), 1);

    m_core->GetActionContext().QueueActionJob(std::make_unique<TCountedJob>(1, 5, destroyed));
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(Messages(), Lines{"0: Can not add an alarm action"});
  }
  // Released: the queue takes jobs again, and the thread runs them.
  m_core->GetActionContext().QueueActionJob(std::make_unique<TCountedJob>(1, 0, destroyed));
  EXPECT_EQ(thread.GetQueueLength(), 1u);
  StartThread();
  ASSERT_TRUE(WaitForJobs(1));
  EXPECT_TRUE(WaitUntil([&] { return destroyed.load() == 3; }, kWait));
}

TEST_F(TTavrixActionThreadTest, NoLogLineCarriesAPasswordOrThePin) {
  static const char* const kSecrets[] = {"Pw-remote-1", "Pw-http-2", "Pw-ftp-3", "9731"};
  m_factory.queueWait = std::chrono::milliseconds(50);
  m_factory.recordJobs = false;
  m_factory.setUpThread = [](TTavrixActionThread& thread) {
    thread.RegisterExecutor(19, [](TActionJob&) { throw std::runtime_error("refused"); });
  };
  MakeCore();
  m_core->GetProgramSettings().SetGsmPin("9731");
  QueueJob(Builder().MakeSmsToNumbersJob(Numbers(), "down", 3));
  QueueJob(Builder().MakeRemoteCommandJob("reboot", "host", 0, "root", "Pw-remote-1", false, 3));
  QueueJob(Builder().MakeHttpJob("http://h/", false, 2, "a=b", "u", "Pw-http-2", 0, "", 0));
  QueueJob(Builder().MakeFtpTransferJob("ftp.example", "u", "Pw-ftp-3", 21, {}));
  ASSERT_TRUE(WaitForMessages(4));
  {
    TSemaphoreHolder holder(Thread().GetQueueSemaphore());
    QueueJob(Builder().MakeRemoteCommandJob("reboot", "host", 0, "root", "Pw-remote-1", true, 3));
    QueueJob(Builder().MakeSmsToNumbersJob(Numbers(), "down", 3));
  }
  const Lines messages = Messages();
  EXPECT_EQ(messages.size(), 6u);
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    for (const char* secret : kSecrets) EXPECT_EQ(message.find(secret), std::string::npos);
  }
}

// Run again under ThreadSanitizer by test.sh.
TEST_F(TTavrixActionThreadTest, EightProducersQueueTenThousandJobsWhileTheThreadTakesThem) {
  static constexpr int kProducers = 8;
  static constexpr int kJobsEach = 1250;
  std::atomic<int> ran{0};
  // Touched by the action thread only: the last sequence number seen of each producer.
  std::array<int, kProducers> last{};
  last.fill(-1);
  std::atomic<int> outOfOrder{0};
  m_factory.pause = std::chrono::milliseconds(0);
  m_factory.recordJobs = false;
  m_factory.setUpThread = [&](TTavrixActionThread& thread) {
    thread.RegisterExecutor<TWindowsCommandJob>(
        TWindowsCommandJob::kType, [&](TWindowsCommandJob& job) {
          const int producer = std::stoi(job.arguments[0].Str());
          const int sequence = std::stoi(job.arguments[1].Str());
          if (sequence != last[producer] + 1) ++outOfOrder;
          last[producer] = sequence;
          ++ran;
        });
  };
  MakeCore();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([this, p] {
      for (int i = 0; i < kJobsEach; ++i) {
        TPtrArray<TString> arguments;
        arguments.Add(TString(std::to_string(p)));
        arguments.Add(TString(std::to_string(i)));
        QueueJob(Builder().MakeWindowsCommandJob("count", arguments, 0));
      }
    });
  }
  for (std::thread& producer : producers) producer.join();
  ASSERT_TRUE(WaitUntil([&] { return ran.load() == kProducers * kJobsEach; },
                        std::chrono::milliseconds(120000)));
  EXPECT_EQ(outOfOrder.load(), 0);
  EXPECT_EQ(Thread().GetQueueLength(), 0u);
  EXPECT_EQ(Messages(), Lines{});
}

}  // namespace
}  // namespace ov
