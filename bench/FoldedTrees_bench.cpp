// The folded trees at scale: the kind tree (GetAgentsByType) and the network tree
// (GetNetworkObjectList) over 10,000 hosts with 10 agents each (100,000 agents of the built
// kinds, 10 networks) with every node folded, as a session that opened nothing sees them; and
// the kind tree unfolded beside it. Prints milliseconds per call; each run first checks that
// the folded tree still summed every agent and host. Run by hand:
//   cmake --build build/release --target ov_bench_foldedtrees && build/release/bench/ov_bench_foldedtrees
// OV_BENCH_HOSTS=<n> takes n hosts instead of 10,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "ObjectModelBench.h"

namespace {

using namespace ov;

constexpr int kNetworks = 10;
constexpr int kAgentsPerObject = 10;

const int kObjects = BenchSizeFromEnvironment("OV_BENCH_HOSTS", 10000);

std::unique_ptr<TObjectModelBench> g_model;

TObjectModelBench& Model() {
  if (!g_model) {
    g_model = std::make_unique<TObjectModelBench>("ov_bench_foldedtrees", kNetworks, kObjects,
                                                  kAgentsPerObject);
  }
  return *g_model;
}

// The kind tree; `open` decides whether the kinds list their agents. The agents are counted
// from the rows when open and from the kinds' summaries (every kind line) when folded.
void KindTree(benchmark::State& state, bool open) {
  TObjectModelBench& model = Model();
  for (auto _ : state) {
    TNameValueList result;
    TString error;
    if (!model.module->GetAgentsByType(result, "", false, error, [open](int) { return open; })) {
      state.SkipWithError("the kind tree failed");
      return;
    }
    int rows = 0;
    int summaries = 0;
    for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& kind = result.GetRecords().GetAt(i);
      rows += kind.GetChildCount();
      if (kind.FindNth("agents_worst", 0) != nullptr) ++summaries;
    }
    const int kinds = result.GetRecords().GetCount();
    if (kinds == 0 || summaries != kinds || rows != (open ? kObjects * kAgentsPerObject : 0)) {
      state.SkipWithError("the kind tree did not cover every agent");
      return;
    }
  }
}
void KindTreeFolded(benchmark::State& state) { KindTree(state, false); }
BENCHMARK(KindTreeFolded)->Unit(benchmark::kMillisecond);
void KindTreeUnfolded(benchmark::State& state) { KindTree(state, true); }
BENCHMARK(KindTreeUnfolded)->Unit(benchmark::kMillisecond);

void NetworkTreeFolded(benchmark::State& state) {
  TObjectModelBench& model = Model();
  for (auto _ : state) {
    TNameValueList result;
    TString error;
    if (!model.module->GetNetworkObjectList(result, "", false, 0, error, 0,
                                            [](uint32_t) { return false; })) {
      state.SkipWithError("the network tree failed");
      return;
    }
    int hosts = 0;
    for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
      hosts += result.GetRecords().GetAt(i).GetInt("objects_count");
    }
    if (result.GetRecords().GetCount() != kNetworks || hosts != kObjects) {
      state.SkipWithError("the network tree did not count every host");
      return;
    }
  }
}
BENCHMARK(NetworkTreeFolded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return ov::RunBenchmarks(argc, argv, [] { g_model.reset(); });
}
