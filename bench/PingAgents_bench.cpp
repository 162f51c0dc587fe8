// Ping agents against a host in a network namespace: a number of agents (500 by default) test
// the host at once, each on a thread of its own as the test threads run them, 3 echoes each;
// prints the tests per second and the CPU time per test, once through raw sockets (each
// with its kernel filter by identifier) and once through ping sockets. Checks that every test
// passed before it prints a figure. Needs root (namespaces, raw sockets).
// Run by hand: build/release/bench/ov_bench_pingagents [agents]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchCpu.h"
#include "agents/BuiltAgentClasses.h"
#include "agents/TPingPlugin.h"
#include "core/IAgentOwner.h"
#include "core/TAgentRegistry.h"
#include "foundation/TClassRegistry.h"
#include "testing/TFakeAgentContext.h"
#include "testing/TNetworkLab.h"

namespace ov {
namespace {

class TTargetOwner : public IAgentOwner {
 public:
  TString GetDestinationAddress() const override { return "10.77.0.1"; }
};

// Tests every agent at once; false when a test failed.
bool Round(const char* path, std::vector<std::unique_ptr<TTavrixPlugin>>& agents) {
  std::atomic<int> passed{0};
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  threads.reserve(agents.size());
  for (auto& agent : agents) {
    threads.emplace_back([&passed, &agent] {
      if (agent->Test(true)) ++passed;
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuPerTest = (CpuSeconds() - cpu) / static_cast<double>(agents.size());
  if (passed.load() != static_cast<int>(agents.size())) {
    std::fprintf(stderr, "%s: only %d of %zu tests passed (%s)\n", path, passed.load(),
                 agents.size(), agents.front()->GetResultText().CStr());
    return false;
  }
  std::printf("%-12s %zu agents x 3 echoes: %.2f s, %.1f tests/s, %.3f ms CPU per test\n", path,
              agents.size(), seconds, static_cast<double>(agents.size()) / seconds,
              cpuPerTest * 1000.0);
  return true;
}

int Run(int count) {
  TNetworkLab lab;
  if (!lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) {
    std::fprintf(stderr, "network lab: %s\n", lab.Error().c_str());
    return 1;
  }
  TFakeAgentContext context;
  TClassRegistry registry;
  RegisterBuiltAgentClasses(registry);
  TRefPtr<IAgentOwner> owner(new TTargetOwner);
  std::vector<std::unique_ptr<TTavrixPlugin>> agents;
  for (int i = 0; i < count; ++i) {
    agents.emplace_back(TAgentRegistry::CreateAgent(registry, "TPingPlugin", &context));
    agents.back()->SetOwner(owner.Get());
  }
  // A warm-up test fills the neighbour entries.
  if (!agents.front()->Test(true)) {
    std::fprintf(stderr, "warm-up: %s\n", agents.front()->GetResultText().CStr());
    return 1;
  }
  for (auto& agent : agents) {
    static_cast<TPingPlugin&>(*agent).SetIcmpApiFactory([] {
      return std::make_unique<TIcmpApi>(platform::IcmpSocket::MakeRaw(), platform::Clock::Real());
    });
  }
  if (!Round("raw sockets", agents)) return 1;
  if (!lab.Run({"sysctl", "-q", "-w", "net.ipv4.ping_group_range=0 0"})) {
    std::fprintf(stderr, "%s\n", lab.Error().c_str());
    return 1;
  }
  for (auto& agent : agents) {
    static_cast<TPingPlugin&>(*agent).SetIcmpApiFactory([] {
      return std::make_unique<TIcmpApi>(platform::IcmpSocket::MakePing(),
                                        platform::Clock::Real());
    });
  }
  return Round("ping sockets", agents) ? 0 : 1;
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  return ov::Run(count > 0 ? count : 500);
}
