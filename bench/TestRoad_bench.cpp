// The test road's cost: one test pass (tick) over 100,000 agents with none due and with 10%
// due on a no-op test (whole, and the pass's own share: the same pass with testing switched
// off, so that it finds, locks and checks every due agent but starts nothing), and the tests
// per second the road sustains. Each case checks the tests it ran (none, or exactly the due
// ones). Runs in a temporary folder (the manager writes its logs to its root folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

constexpr int kAgentsPerObject = 100;

// A manager on a fake clock with `agents` base agents (whose test does nothing), all tested
// last at the current time.
struct TRoad {
  explicit TRoad(int agents) {
    static const bool registered = GetClassRegistry().Register(TTavrixPlugin::ClassRecord());
    (void)registered;
    folder = std::filesystem::temp_directory_path() /
             ("ov_bench_road_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    core = std::make_unique<TTavrixCore>(factory);
    core->SetClock(clock);
    TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
    objects.Lock(TReadWriteLock::kInfinite);
    TRefPtr<TNetwork> network(new TNetwork());
    core->GetModel().GetObjectStore().AddNetwork(network.Get());
    for (int o = 0; o < agents / kAgentsPerObject; ++o) {
      TRefPtr<TTavrixObject> object(new TTavrixObject());
      object->SetNetworkId(network->GetId());
      for (int a = 0; a < kAgentsPerObject; ++a) {
        TRefPtr<TTavrixPlugin> agent(new TTavrixPlugin());
        agent->SetClock(clock);
        agent->SetId(static_cast<uint32_t>(o * kAgentsPerObject + a + 1));
        agent->SetOwner(object.Get());
        object->AddAgent(agent.Get());
        agent->SetLastTestTime(static_cast<uint32_t>(clock.Now()));
        all.push_back(agent);
      }
      core->GetModel().GetObjectStore().AddNewObject(object.Get());
    }
  }
  ~TRoad() {
    core->Shutdown();
    core.reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }

  // Makes every n-th agent due at the next tick.
  void MakeDue(int every) {
    for (size_t i = 0; i < all.size(); i += static_cast<size_t>(every)) {
      TWriteGuard lock(all[i]->GetLock());
      lock.Lock(TReadWriteLock::kInfinite);
      all[i]->RequestImmediateTest();
    }
  }
  // Until every test thread has ended.
  void WaitForTests() {
    while (core->GetRegisteredThreadCount() > 0) std::this_thread::yield();
  }
  // Tests the agents have run so far.
  int64_t Tests() {
    int64_t tests = 0;
    for (const auto& agent : all) {
      TWriteGuard lock(agent->GetLock());
      lock.Lock(TReadWriteLock::kInfinite);
      tests += agent->GetTestCount();
    }
    return tests;
  }

  std::filesystem::path folder;
  TCoreFactory factory;
  TFakeClock clock;
  std::unique_ptr<TTavrixCore> core;
  std::vector<TRefPtr<TTavrixPlugin>> all;
};

void BM_TestPassNoneDue(benchmark::State& state) {
  TRoad road(static_cast<int>(state.range(0)));
  for (auto _ : state) road.core->Tick();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  road.WaitForTests();
  if (road.Tests() != 0) state.SkipWithError("a pass with none due ran tests");
}
BENCHMARK(BM_TestPassNoneDue)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TestPassTenPercentDue(benchmark::State& state) {
  TRoad road(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    road.MakeDue(10);
    state.ResumeTiming();
    road.core->Tick();
    road.WaitForTests();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) / 10);
  if (road.Tests() != static_cast<int64_t>(state.iterations()) * state.range(0) / 10) {
    state.SkipWithError("the passes did not test exactly the due agents");
  }
}
BENCHMARK(BM_TestPassTenPercentDue)->Arg(100000)->Unit(benchmark::kMillisecond);

// The pass's own share of the same: every tenth agent due, testing switched off.
void BM_TestPassTenPercentDueOwnShare(benchmark::State& state) {
  TRoad road(static_cast<int>(state.range(0)));
  road.core->DisableTesting();
  road.MakeDue(10);
  for (auto _ : state) road.core->Tick();
  state.SetItemsProcessed(state.iterations() * state.range(0) / 10);
  road.WaitForTests();
  if (road.Tests() != 0) state.SkipWithError("a pass with testing off ran tests");
}
BENCHMARK(BM_TestPassTenPercentDueOwnShare)->Arg(100000)->Unit(benchmark::kMillisecond);

// Tests per second: every agent due at every tick, ticks back to back.
void BM_TestsPerSecond(benchmark::State& state) {
  TRoad road(static_cast<int>(state.range(0)));
  int64_t tests = 0;
  for (auto _ : state) {
    road.MakeDue(1);
    road.core->Tick();
    road.WaitForTests();
    tests += state.range(0);
  }
  state.SetItemsProcessed(tests);
  if (road.Tests() != tests) state.SkipWithError("not every due agent was tested");
}
BENCHMARK(BM_TestsPerSecond)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Creating, starting and ending one thread, the road's fixed cost per test.
void BM_ThreadStartAndJoin(benchmark::State& state) {
  for (auto _ : state) {
    std::thread thread([] {});
    thread.join();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadStartAndJoin);

}  // namespace
}  // namespace ov
