// HTTP agents against a private nginx on loopback: 1,000 agents (search string and checksum
// on, a 4 KiB page) are tested once each by 8 threads, as the test road's threads would, and
// again for a second round with the learned checksums. Prints tests per second (wall) and the
// CPU time per test of this process; nginx's own CPU is not counted. Checks that every test
// passed and that nginx logged every request before printing a figure.
// Run by hand: build/release/bench/ov_bench_httpagents [agents] [threads]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchCpu.h"
#include "BenchNginx.h"
#include "agents/THTTPPlugin.h"
#include "core/IAgentOwner.h"
#include "foundation/PageContent.h"
#include "platform/ChildProcess.h"

namespace ov {
namespace {

int Run(int agentCount, int threadCount) {
  TBenchNginx nginx;
  if (!nginx.Start("/tmp/ov_bench_http_XXXXXX")) return 1;
  const int port = nginx.Port();
  const std::string& page = nginx.Page();

  TRefPtr<IAgentOwner> owner(new TLoopbackOwner);
  std::vector<std::unique_ptr<THTTPPlugin>> agents;
  for (int i = 0; i < agentCount; ++i) {
    auto agent = std::make_unique<THTTPPlugin>();
    agent->SetOwner(owner.Get());
    agent->SetPort(static_cast<uint32_t>(port));
    agent->SetPage("/page.html");
    agent->SetSearchString("all systems nominal");
    agent->SetChecksumOption(true);
    agents.push_back(std::move(agent));
  }

  int status = 0;
  for (int round = 1; round <= 2; ++round) {
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&] {
        for (int i = next++; i < agentCount; i = next++) {
          if (!agents[static_cast<size_t>(i)]->Test(true)) ++failed;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    // The real work: every test passed, learned the page's checksum, and reached nginx.
    const uint32_t checksum = ComputeContentChecksum(TString(page));
    bool learned = true;
    for (const auto& agent : agents) learned = learned && agent->GetChecksumValue() == checksum;
    const size_t logged = nginx.LoggedRequests();
    if (failed.load() != 0 || !learned ||
        logged < static_cast<size_t>(round) * static_cast<size_t>(agentCount)) {
      std::fprintf(stderr, "round %d: %d failed tests, checksums %s, %zu requests logged\n",
                   round, failed.load(), learned ? "learned" : "missing", logged);
      status = 1;
      break;
    }
    std::printf("round %d: %d HTTP agents, %d threads: %.0f tests/s, %.1f CPU us per test "
                "(%.2f s wall, %.2f s CPU)\n",
                round, agentCount, threadCount, agentCount / wall, cpu * 1e6 / agentCount, wall,
                cpu);
  }
  return status;
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  const int agents = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
  return ov::Run(agents > 0 ? agents : 1000, threads > 0 ? threads : 8);
}
