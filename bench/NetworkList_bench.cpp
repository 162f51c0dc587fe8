// The network list page at scale: network.list.xsi rendered fully unfolded (the quick-login
// page 2, which has no node states) over 1,000 hosts with 10 agents each (10,000 agents of
// the built kinds), through a real web server on loopback (TPageCapture, which also keeps a
// copy of every page's variables). Prints pages per second and, as "lock_ms", how long the
// tree's data operation held the model lock. Each run first checks that the page listed every
// agent; a second run times the tree's data operation alone. Run by hand:
//   cmake --build build/release --target ov_bench_networklist && build/release/bench/ov_bench_networklist
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ObjectModelBench.h"
#include "core/TOperator.h"
#include "testing/TPageCapture.h"

namespace {

using namespace ov;

constexpr int kNetworks = 10;
constexpr int kObjects = 1000;
constexpr int kAgentsPerObject = 10;
constexpr const char* kPage = "autologin.xsi?user=wall&key=KEY&page=2";

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_networklist", kNetworks, kObjects, kAgentsPerObject) {
    capture = std::make_unique<TPageCapture>();
    capture->SetObjectModule(module.get());
    capture->AddOperator("wall", "pw", TOperator::kRightQuickLogin | 0x200 | 0x800 | 0x20,
                         "KEY");
  }
  ~TModel() override { capture.reset(); }
  std::unique_ptr<TPageCapture> capture;
};

std::unique_ptr<TModel> g_model;

TModel& Model() {
  if (!g_model) g_model = std::make_unique<TModel>();
  return *g_model;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

void NetworkListUnfolded(benchmark::State& state) {
  TModel& model = Model();
  const TPageCapture::TPage first = model.capture->Get(kPage);
  // The test client waits 15 s for an answer: a slow (sanitizer) build may miss it.
  if (first.status != 200) {
    state.SkipWithError("the page was not answered in time");
    return;
  }
  if (Count(first.body, "class=\"tree-agent") != kObjects * kAgentsPerObject ||
      Count(first.body, "class=\"tree-object") != kObjects) {
    state.SkipWithError("the page did not list every host and agent");
    return;
  }
  model.TimePages(state, [&] { return model.capture->Get(kPage); });
}
BENCHMARK(NetworkListUnfolded)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tree's data operation alone (what the page asks of the model), without the rendering.
void NetworkObjectListData(benchmark::State& state) {
  TModel& model = Model();
  double lockMs = 0;
  for (auto _ : state) {
    TNameValueList result;
    TString error;
    int agents = 0;
    if (model.module->GetNetworkObjectList(result, "", false, 0, error, 0)) {
      for (int n = 0; n < result.GetRecords().GetCount(); ++n) {
        const TPropertyRecord& network = result.GetRecords().GetAt(n);
        for (int o = 0; o < network.GetChildCount(); ++o) {
          agents += network.GetChild(o)->GetChildCount();
        }
      }
    }
    if (agents != kObjects * kAgentsPerObject) {
      state.SkipWithError("the tree did not answer every agent");
      return;
    }
    lockMs += model.LastLockMs();
  }
  state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(NetworkObjectListData)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_model.reset();
  return 0;
}
