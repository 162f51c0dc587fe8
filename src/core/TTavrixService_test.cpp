#include "core/TTavrixService.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

// Records what the service does with its manager, in order.
struct CoreLog {
  std::mutex mutex;
  std::vector<std::string> calls;
  void Add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::string Joined() {
    std::lock_guard lock(mutex);
    std::string text;
    for (const auto& c : calls) text += c + " ";
    return text;
  }
};

enum class StartResult { kTrue, kFalse, kThrow };

class FakeCore : public TServiceCore {
 public:
  FakeCore(CoreLog& log, StartResult result, platform::Event* started, IServiceStatus& status)
      : m_log(log), m_result(result), m_started(started), m_status(status) {
    m_log.Add("create");
  }
  ~FakeCore() override { m_log.Add("destroy"); }
  bool Start() override {
    m_log.Add("start");
    if (m_started) m_started->Set();
    if (m_result == StartResult::kThrow) throw std::runtime_error("settings unreadable");
    return m_result == StartResult::kTrue;
  }
  void Shutdown() override {
    m_log.Add("shutdown");
    // The manager's shutdown reports its progress to the service host.
    m_status.ReportStopPending(10000);
  }

 private:
  CoreLog& m_log;
  StartResult m_result;
  platform::Event* m_started;
  IServiceStatus& m_status;
};

class TTavrixServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_temp.Path();
    unsetenv("NOTIFY_SOCKET");
  }
  void TearDown() override {
    ASSERT_EQ(chdir("/"), 0);  // the service made the folder the current directory
  }
  TServiceHost::TOptions Options() const {
    TServiceHost::TOptions options;
    options.rootFolder = m_dir;
    return options;
  }
  TServiceCoreFactory Factory(StartResult result, platform::Event* started = nullptr) {
    return [this, result, started](IServiceStatus& status) {
      return std::make_unique<FakeCore>(m_log, result, started, status);
    };
  }
  TTempDir m_temp;
  std::string m_dir;
  CoreLog m_log;
};

TEST_F(TTavrixServiceTest, RootFolderBecomesTheCurrentDirectory) {
  TTavrixService service({}, Options());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd) + "/", service.GetOptions().rootFolder);
  EXPECT_EQ(TServiceHost::GetInstance(), &service);
}

TEST_F(TTavrixServiceTest, RunsTheManagerUntilStopped) {
  platform::Event started(platform::Event::Mode::kManualReset);
  TTavrixService service(Factory(StartResult::kTrue, &started), Options());
  platform::Thread run("service", [&] { service.Run(0, nullptr); });
  ASSERT_EQ(run.Start(), 0);
  ASSERT_TRUE(started.Wait(kPatience));
  EXPECT_FALSE(run.Join(100ms)) << "the service ended without a stop";
  EXPECT_TRUE(service.HasCore());
  service.Stop();
  ASSERT_TRUE(run.Join(kPatience));
  EXPECT_EQ(m_log.Joined(), "create start shutdown destroy ");
  EXPECT_FALSE(service.HasCore());
}

TEST_F(TTavrixServiceTest, FailedStartEndsTheRunWithoutAStop) {
  static const struct {
    StartResult result;
    std::string calls;
  } kCases[] = {
      {StartResult::kFalse, "create start shutdown destroy "},
      {StartResult::kThrow, "create start shutdown destroy "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.calls);
    m_log.calls.clear();
    TTavrixService service(Factory(c.result), Options());
    service.Run(0, nullptr);  // returns on its own
    EXPECT_EQ(m_log.Joined(), c.calls);
  }
}

TEST_F(TTavrixServiceTest, ManagerThatCannotBeBuiltEndsTheRun) {
  TTavrixService service(
      [](IServiceStatus&) -> std::unique_ptr<TServiceCore> { throw std::runtime_error("no memory"); },
      Options());
  service.Run(0, nullptr);
  EXPECT_FALSE(service.HasCore());
}

TEST_F(TTavrixServiceTest, WithoutManagerTheLoopWaitsForTheStop) {
  TTavrixService service({}, Options());
  platform::Thread run("service", [&] { service.Run(0, nullptr); });
  ASSERT_EQ(run.Start(), 0);
  EXPECT_FALSE(run.Join(100ms));
  service.Shutdown();
  EXPECT_TRUE(run.Join(kPatience));
}

TEST_F(TTavrixServiceTest, StopBeforeRunIsKept) {
  TTavrixService service(Factory(StartResult::kTrue), Options());
  service.Stop();
  service.Run(0, nullptr);
  EXPECT_EQ(m_log.Joined(), "create start shutdown destroy ");
}

// The service reports to systemd through NOTIFY_SOCKET; a receiver stands in for systemd.
class NotifyReceiver {
 public:
  explicit NotifyReceiver(const std::string& path) : m_path(path) {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval timeout{0, 200000};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~NotifyReceiver() { close(m_fd); }
  // Every datagram received until none came for 200 ms, one per line.
  std::vector<std::string> Drain() {
    std::vector<std::string> messages;
    char buffer[512];
    ssize_t n;
    while ((n = recv(m_fd, buffer, sizeof buffer, 0)) > 0) {
      messages.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return messages;
  }
  bool bound = false;

 private:
  std::string m_path;
  int m_fd = -1;
};

TEST_F(TTavrixServiceTest, ServiceReportsItsStatesToSystemd) {
  NotifyReceiver receiver(m_dir + "/notify");
  ASSERT_TRUE(receiver.bound);
  setenv("NOTIFY_SOCKET", (m_dir + "/notify").c_str(), 1);
  platform::Event started(platform::Event::Mode::kManualReset);
  TTavrixService service(Factory(StartResult::kTrue, &started), Options());
  platform::Thread run("service", [&] { service.Run(0, nullptr); });
  ASSERT_EQ(run.Start(), 0);
  ASSERT_TRUE(started.Wait(kPatience));
  const std::vector<std::string> starting = receiver.Drain();
  ASSERT_EQ(starting.size(), 2u);
  EXPECT_EQ(starting[0], "STATUS=Starting\nEXTEND_TIMEOUT_USEC=3000000");
  EXPECT_EQ(starting[1], "READY=1\nSTATUS=Running");
  EXPECT_EQ(service.GetState(), TServiceHost::TState::kRunning);

  service.Stop();
  ASSERT_TRUE(run.Join(kPatience));
  const std::vector<std::string> stopping = receiver.Drain();
  ASSERT_EQ(stopping.size(), 2u);
  EXPECT_EQ(stopping[0], "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=65000000");
  EXPECT_EQ(stopping[1], "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=10000000");
  unsetenv("NOTIFY_SOCKET");
}

TEST_F(TTavrixServiceTest, ConsoleModeReportsNothing) {
  NotifyReceiver receiver(m_dir + "/notify");
  ASSERT_TRUE(receiver.bound);
  setenv("NOTIFY_SOCKET", (m_dir + "/notify").c_str(), 1);
  // A -d run that is stopped at once: the stop control is the same, the reports are not sent.
  struct ConsoleService : TTavrixService {
    using TTavrixService::TTavrixService;
    void RunInProcess(int argc, char** argv, bool) override {
      Stop();
      Run(argc, argv);
    }
  } service({}, Options());
  char name[] = "orvanta";
  char flag[] = "-d";
  char* argv[] = {name, flag, nullptr};
  EXPECT_EQ(service.ProcessCommandLine(2, argv), 0);
  EXPECT_TRUE(service.IsConsoleMode());
  EXPECT_TRUE(receiver.Drain().empty());
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace ov
