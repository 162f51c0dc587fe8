#include "core/ActionJobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/IActionThread.h"
#include "model/TActionJob.h"

namespace ov {
namespace {

// Counts its destruction, so a test sees who owns it.
class TCountedJob : public TActionJob {
 public:
  explicit TCountedJob(std::atomic<int>& destroyed) : TActionJob(1, 5), m_destroyed(destroyed) {}
  ~TCountedJob() override { ++m_destroyed; }

 private:
  std::atomic<int>& m_destroyed;
};

// A queue that is never run: it takes jobs while `accepts` is set and keeps them until it goes.
class TQueueOnly : public IActionThread {
 public:
  TQueueOnly() : IActionThread("action") {}
  bool AddJob(TActionJob* job) override {
    ++calls;
    if (!accepts) return false;
    m_jobs.emplace_back(job);
    return true;
  }
  bool accepts = false;
  int calls = 0;

 private:
  std::vector<std::unique_ptr<TActionJob>> m_jobs;
};

class ActionJobQueueTest : public ::testing::Test {
 protected:
  void Hand(IActionThread* thread, std::unique_ptr<TActionJob> job) {
    HandToActionThread(thread, std::move(job),
                       [this](const TString& line) { m_log.push_back(line.Str()); });
  }

  std::vector<std::string> m_log;
};

TEST_F(ActionJobQueueTest, RefusedJobIsLoggedAndDestroyed) {
  TQueueOnly thread;
  std::atomic<int> destroyed{0};
  Hand(&thread, std::make_unique<TCountedJob>(destroyed));
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(m_log, (std::vector<std::string>{"Can not add an alarm action"}));
  EXPECT_EQ(thread.calls, 1);
}

TEST_F(ActionJobQueueTest, WithoutAThreadTheJobIsLoggedAndDestroyed) {
  std::atomic<int> destroyed{0};
  Hand(nullptr, std::make_unique<TCountedJob>(destroyed));
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_EQ(m_log, (std::vector<std::string>{"Can not add an alarm action"}));
}

TEST_F(ActionJobQueueTest, AcceptedJobBelongsToTheQueue) {
  std::atomic<int> destroyed{0};
  {
    TQueueOnly thread;
    thread.accepts = true;
    Hand(&thread, std::make_unique<TCountedJob>(destroyed));
    Hand(&thread, nullptr);
    EXPECT_EQ(thread.calls, 1);
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_TRUE(m_log.empty());
  }
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
}  // namespace ov
