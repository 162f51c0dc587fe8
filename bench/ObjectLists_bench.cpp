// The object module's agent lists at scale: GetAgentList (sorted by name, status groups on)
// and GetAgentsByType over 1,000 objects with 10 agents each (10,000 agents of the built
// kinds). Prints the time per call and, as the counter "lock_ms", how long the call held the
// model lock (what the tick, the tests and the settings save wait for as writers). Each run
// first checks that the call answered every agent. Run by hand:
//   cmake --build build/release --target ov_bench_objectlists && build/release/bench/ov_bench_objectlists
#include <benchmark/benchmark.h>

#include <memory>

#include "ObjectModelBench.h"

namespace {

using namespace ov;

constexpr int kObjects = 1000;
constexpr int kAgentsPerObject = 10;

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_objectlists", 1, kObjects, kAgentsPerObject) {}
};

// Made on first use and destroyed by main before the process's statics go: the manager's
// shutdown still uses some of them.
std::unique_ptr<TModel> g_model;

TModel& Model() {
  if (!g_model) g_model = std::make_unique<TModel>();
  return *g_model;
}

void GetAgentListSortedGrouped(benchmark::State& state) {
  TModel& model = Model();
  double lockMs = 0;
  for (auto _ : state) {
    TNameValueList result;
    TString error;
    if (!model.module->GetAgentList(result, 0, "", false, 0, true, error) ||
        result.GetRecords().GetCount() != kObjects * kAgentsPerObject) {
      state.SkipWithError("the list did not answer every agent");
      return;
    }
    lockMs += model.LastLockMs();
  }
  state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(GetAgentListSortedGrouped)->Unit(benchmark::kMillisecond);

void GetAgentsByType(benchmark::State& state) {
  TModel& model = Model();
  double lockMs = 0;
  for (auto _ : state) {
    TNameValueList result;
    TString error;
    if (!model.module->GetAgentsByType(result, "", false, error)) {
      state.SkipWithError("the type tree failed");
      return;
    }
    int rows = 0;
    for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
      rows += result.GetRecords().GetAt(i).GetChildCount();
    }
    if (rows != kObjects * kAgentsPerObject) {
      state.SkipWithError("the type tree did not answer every agent");
      return;
    }
    lockMs += model.LastLockMs();
  }
  state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(GetAgentsByType)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_model.reset();
  return 0;
}
