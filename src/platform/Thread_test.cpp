#include "platform/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/Event.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

// Long enough that a loaded machine still meets it; only waits that must succeed use it.
constexpr auto kPatience = 10s;

class RecordingThread : public Thread {
 public:
  explicit RecordingThread(std::size_t stackSize = kMinStackSize)
      : Thread("recording", stackSize) {}
  ~RecordingThread() override {
    release.Set();
    Join();
  }

  Event entered{Event::Mode::kManualReset};
  Event release{Event::Mode::kManualReset};
  std::atomic<std::size_t> stackSeen{0};
  std::atomic<bool> throwInBody{false};
  std::string errorSeen;  // written on the thread, read after Join

 protected:
  void Run() override {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      std::size_t size = 0;
      pthread_attr_getstacksize(&attr, &size);
      stackSeen = size;
      pthread_attr_destroy(&attr);
    }
    entered.Set();
    release.Wait();
    if (throwInBody) {
      throw std::runtime_error("probe failed");
    }
  }
  void OnUnhandledError(std::string_view what) noexcept override { errorSeen = what; }
};

TEST(ThreadTest, ConstructedSuspendedAndStartedByResume) {
  RecordingThread thread;
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_FALSE(thread.entered.Wait(50ms)) << "the body ran before Resume";
  ASSERT_EQ(thread.Resume(), 0);
  EXPECT_TRUE(thread.IsStarted());
  EXPECT_TRUE(thread.entered.Wait(kPatience));
  EXPECT_EQ(thread.Start(), EALREADY);
  thread.release.Set();
  EXPECT_TRUE(thread.Join(kPatience));
  EXPECT_TRUE(thread.IsFinished());
}

TEST(ThreadTest, JoinTimesOutWhileTheBodyRuns) {
  RecordingThread thread;
  ASSERT_EQ(thread.Start(), 0);
  ASSERT_TRUE(thread.entered.Wait(kPatience));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(thread.Join(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
  EXPECT_FALSE(thread.IsFinished());
  thread.release.Set();
  EXPECT_TRUE(thread.Join(kPatience));
  EXPECT_TRUE(thread.Join(0ms)) << "joining again reports the thread ended";
}

TEST(ThreadTest, JoinOfAThreadNeverStartedReturnsAtOnce) {
  RecordingThread thread;
  EXPECT_TRUE(thread.Join(0ms));
}

TEST(ThreadTest, NicenessLowersOnlyThatThreadsPriority) {
  static const int kNiceness[] = {0, 10};
  errno = 0;
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ASSERT_EQ(errno, 0);
  for (int niceness : kNiceness) {
    SCOPED_TRACE(niceness);
    std::atomic<int> seen{-100};
    Thread thread("nice", [&seen] {
      seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    });
    thread.SetNiceness(niceness);
    ASSERT_EQ(thread.Start(), 0);
    ASSERT_TRUE(thread.Join(kPatience));
    EXPECT_EQ(seen.load(), std::min(own + niceness, 19));
    // The starting thread keeps its own priority.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), own);
  }
}

TEST(ThreadTest, StackIsNeverBelowTheMinimum) {
  static const struct {
    std::size_t requested;
    std::size_t atLeast;
  } kCases[] = {
      {0xFFFF, Thread::kMinStackSize},
      {0x10011, Thread::kMinStackSize},
      {1024 * 1024, 1024 * 1024},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.requested);
    RecordingThread thread(c.requested);
    EXPECT_GE(thread.StackSize(), c.atLeast);
    ASSERT_EQ(thread.Start(), 0);
    ASSERT_TRUE(thread.entered.Wait(kPatience));
    EXPECT_GE(thread.stackSeen.load(), c.atLeast);
  }
}

TEST(ThreadTest, ExceptionInTheBodyIsReportedAndEndsTheThread) {
  RecordingThread thread;
  thread.throwInBody = true;
  ASSERT_EQ(thread.Start(), 0);
  thread.release.Set();
  ASSERT_TRUE(thread.Join(kPatience));
  EXPECT_EQ(thread.errorSeen, "probe failed");
}

TEST(ThreadTest, FunctionBodyRunsOnItsOwnThread) {
  std::atomic<bool> ranElsewhere{false};
  const pthread_t caller = pthread_self();
  Thread thread("function", [&] { ranElsewhere = pthread_equal(pthread_self(), caller) == 0; });
  ASSERT_EQ(thread.Start(), 0);
  ASSERT_TRUE(thread.Join(kPatience));
  EXPECT_TRUE(ranElsewhere.load());
}

TEST(ThreadTest, JoinFromTheThreadItselfRefuses) {
  std::atomic<int> result{-1};
  Thread* self = nullptr;
  Thread thread("self-join", [&] { result = self->Join(0ms) ? 1 : 0; });
  self = &thread;
  ASSERT_EQ(thread.Start(), 0);
  ASSERT_TRUE(thread.Join(kPatience));
  EXPECT_EQ(result.load(), 0);
}

TEST(ThreadTest, AutoDeleteThreadFreesItself) {
  Event done(Event::Mode::kManualReset);
  struct Deleting : Thread {
    explicit Deleting(Event& e) : Thread("auto-delete"), event(e) {}
    ~Deleting() override { event.Set(); }
    void Run() override {}
    Event& event;
  };
  auto* thread = new Deleting(done);
  thread->SetAutoDelete(true);
  ASSERT_EQ(thread->Start(), 0);
  // The leak checker of the sanitizer build catches an object that was never deleted.
  EXPECT_TRUE(done.Wait(kPatience));
}

TEST(ThreadTest, ManyJoinersAllSeeTheEnd) {
  Event release(Event::Mode::kManualReset);
  Thread worker("worker", [&] { release.Wait(); });
  ASSERT_EQ(worker.Start(), 0);
  std::atomic<int> joined{0};
  Thread a("joiner-a", [&] { joined += worker.Join(kPatience) ? 1 : 0; });
  Thread b("joiner-b", [&] { joined += worker.Join(kPatience) ? 1 : 0; });
  ASSERT_EQ(a.Start(), 0);
  ASSERT_EQ(b.Start(), 0);
  release.Set();
  ASSERT_TRUE(a.Join(kPatience));
  ASSERT_TRUE(b.Join(kPatience));
  EXPECT_EQ(joined.load(), 2);
}

}  // namespace
}  // namespace ov::platform
