// HTTP agents waiting on their servers: N agents against a silent host (a loopback listener
// whose backlog is full, so every SYN is dropped; connect time-out 1 s) and against a private
// nginx, each run three ways in the same sitting:
//   thread each - every test on a thread of its own, blocking in its transfer (the unbounded
//                 test threads of old);
//   pool of 6   - six threads each running one blocking test after another (the web pool);
//   steps       - every test begun at once, its transfer waiting on curl's multi interface
//                 with no thread; the work after it on the same pool of 6 (the test road now).
// Prints the wall time, tests per second, CPU time per test and the most threads the process
// had. Checks before
// printing that every test against the silent host failed with the connect text, that every
// test against nginx passed and learned the page's checksum, and that nginx logged them all.
// The private nginx takes 512 connections at once (worker_connections): beyond that it drops
// some, so the nginx runs stay below it.
// Run by hand: build/release/bench/ov_bench_httpagentwaits [silent agents] [nginx agents]

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchCpu.h"
#include "BenchNginx.h"
#include "agents/THTTPPlugin.h"
#include "core/IAgentOwner.h"
#include "foundation/PageContent.h"
#include "platform/ChildProcess.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TSilentListener.h"

namespace ov {
namespace {

constexpr int kPoolThreads = 6;

int ThreadCount() {
  int threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++threads;
  }
  return threads;
}

// Counts the process's threads every few milliseconds while it lives; keeps the most.
class TThreadPeak {
 public:
  TThreadPeak() : m_sampler([this] { Sample(); }) {}
  ~TThreadPeak() { Stop(); }
  int Stop() {
    m_stop = true;
    if (m_sampler.joinable()) m_sampler.join();
    return m_peak.load() - 1;  // without the sampler itself
  }

 private:
  void Sample() {
    while (!m_stop) {
      const int now = ThreadCount();
      if (now > m_peak) m_peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_peak{0};
  std::thread m_sampler;
};

enum class TWay { kThreadEach, kPool, kSteps };
const char* const kWayNames[] = {"thread each", "pool of 6", "steps"};

// Runs one test of every agent the given way; the outcome of each into passed.
void RunAll(TWay way, std::vector<std::unique_ptr<THTTPPlugin>>& agents,
            std::vector<char>& passed) {
  const size_t count = agents.size();
  passed.assign(count, 0);
  if (way == TWay::kThreadEach || way == TWay::kPool) {
    std::atomic<size_t> next{0};
    const size_t threads = way == TWay::kThreadEach ? count : kPoolThreads;
    std::vector<std::thread> running;
    for (size_t t = 0; t < threads; ++t) {
      running.emplace_back([&] {
        for (size_t i = next++; i < count; i = next++) passed[i] = agents[i]->Test(true);
      });
    }
    for (std::thread& thread : running) thread.join();
    return;
  }
  // The test road's way: the waits' ends queue the tests for the pool.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<size_t> ready;
  size_t ended = 0;
  auto finish = [&](size_t i, TTavrixPlugin::TTestStep step) {
    if (step == TTavrixPlugin::TTestStep::kWaiting) return;
    passed[i] = step == TTavrixPlugin::TTestStep::kPassed;
    std::lock_guard<std::mutex> hold(mutex);
    ++ended;
    changed.notify_all();
  };
  std::vector<TTavrixPlugin::TResume> resumes;
  for (size_t i = 0; i < count; ++i) {
    resumes.emplace_back([&, i] {
      std::lock_guard<std::mutex> hold(mutex);
      ready.push_back(i);
      changed.notify_all();
    });
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < kPoolThreads; ++t) {
    pool.emplace_back([&] {
      for (;;) {
        size_t i = 0;
        {
          std::unique_lock<std::mutex> hold(mutex);
          changed.wait(hold, [&] { return !ready.empty() || ended == count; });
          if (ready.empty()) return;
          i = ready.front();
          ready.pop_front();
        }
        finish(i, agents[i]->ContinueTest(true, resumes[i]));
      }
    });
  }
  for (size_t i = 0; i < count; ++i) finish(i, agents[i]->BeginTest(true, resumes[i]));
  for (std::thread& thread : pool) thread.join();
}

int Run(int silentCount, int nginxCount) {
  TBenchNginx nginx;
  if (!nginx.Start("/tmp/ov_bench_httpwaits_XXXXXX")) return 1;
  const int port = nginx.Port();
  const std::string& page = nginx.Page();
  const uint32_t checksum = ComputeContentChecksum(TString(page));

  TSilentListener silent;
  TFakeAgentContext context;
  context.GetSettings().SetConnectTimeout(std::chrono::seconds(1));
  TRefPtr<IAgentOwner> owner(new TLoopbackOwner);
  auto makeAgents = [&](int count, uint16_t agentPort) {
    std::vector<std::unique_ptr<THTTPPlugin>> agents;
    for (int i = 0; i < count; ++i) {
      auto agent = std::make_unique<THTTPPlugin>();
      agent->SetContext(&context);
      agent->SetOwner(owner.Get());
      agent->SetPort(agentPort);
      agent->SetPage("/page.html");
      agent->SetSearchString("all systems nominal");
      agent->SetChecksumOption(true);
      agents.push_back(std::move(agent));
    }
    return agents;
  };
  int status = 0;
  size_t logged = 0;
  const int baseThreads = ThreadCount();
  std::printf("threads before: %d (the transfer loop adds one once started)\n", baseThreads);
  for (int target = 0; target < 2 && status == 0; ++target) {
    const bool answering = target == 1;
    const int count = answering ? nginxCount : silentCount;
    for (TWay way : {TWay::kThreadEach, TWay::kPool, TWay::kSteps}) {
      std::vector<std::unique_ptr<THTTPPlugin>> agents =
          makeAgents(count, answering ? static_cast<uint16_t>(port) : silent.Port());
      std::vector<char> passed;
      TThreadPeak peak;
      const double cpuStart = CpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      RunAll(way, agents, passed);
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const int threads = peak.Stop();
      // The sampler's own reads of /proc count too: a few hundred a second, the same in
      // every way of one target.
      const double cpu = CpuSeconds() - cpuStart;
      // The real work: every outcome as the target makes it.
      int wrong = 0;
      std::string firstWrong;
      for (size_t i = 0; i < agents.size(); ++i) {
        const THTTPPlugin& agent = *agents[i];
        const bool right = answering
                               ? passed[i] && agent.GetChecksumValue() == checksum
                               : !passed[i] && agent.GetResultText().Str().ends_with(
                                                   ". Cannot connect to host");
        if (!right && wrong++ == 0) firstWrong = agent.GetResultText().Str();
      }
      if (answering) logged += static_cast<size_t>(count);
      const size_t seen = answering ? nginx.LoggedRequests() : logged;
      if (wrong != 0 || seen < logged) {
        std::fprintf(stderr,
                     "%s, %s: %d tests with the wrong outcome (the first: \"%s\"), %zu of %zu "
                     "requests logged\n",
                     answering ? "nginx" : "silent", kWayNames[static_cast<int>(way)], wrong,
                     firstWrong.c_str(), seen, logged);
        status = 1;
        break;
      }
      std::printf("%-6s %-11s: %5d agents, %7.2f s wall, %8.1f tests/s, %6.0f CPU us per test, "
                  "at most %5d threads\n",
                  answering ? "nginx" : "silent", kWayNames[static_cast<int>(way)], count, wall,
                  count / wall, cpu * 1e6 / count, threads);
    }
  }
  return status;
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  const int silent = argc > 1 ? std::atoi(argv[1]) : 120;
  const int nginx = argc > 2 ? std::atoi(argv[2]) : 400;
  return ov::Run(silent > 0 ? silent : 120, nginx > 0 && nginx <= 500 ? nginx : 400);
}
