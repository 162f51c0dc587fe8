// The object module's agent lists at scale: GetAgentList (sorted by name, status groups on)
// and GetAgentsByType over 1,000 objects with 10 agents each (10,000 agents of the built
// kinds). Prints the time per call and, as the counter "lock_ms", how long the call held the
// model lock (what the tick, the tests and the settings save wait for as writers). Each run
// first checks that the call answered every agent. A third run asks for the object list page
// (object.list.xsi) as a logged-in operator through a real web server on loopback
// (TPageCapture) and prints pages per second. Run by hand:
//   cmake --build build/release --target ov_bench_objectlists && build/release/bench/ov_bench_objectlists
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ObjectModelBench.h"
#include "core/TOperator.h"
#include "foundation/TWriteGuard.h"
#include "testing/TPageCapture.h"

namespace {

using namespace ov;

constexpr int kObjects = 1000;
constexpr int kAgentsPerObject = 10;

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_objectlists", 1, kObjects, kAgentsPerObject) {}
  ~TModel() override { capture.reset(); }

  // The web server with the module, and the session of an operator who may read every object
  // (the list looks the operator up in the model too); made on first use.
  TPageCapture& Capture() {
    if (capture) return *capture;
    capture = std::make_unique<TPageCapture>();
    capture->SetObjectModule(module.get());
    const uint32_t rights = TOperator::kRightObjectsRead | TOperator::kRightNetworksRead;
    capture->AddOperator("reader", "pw", rights);
    {
      TWriteGuard operators(core->GetModel().GetOperatorStore().GetOperatorLock());
      operators.Lock(TReadWriteLock::kInfinite);
      TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName("reader");
      op->SetRights(rights);
      core->GetModel().GetOperatorStore().AddOperator(op.Get());
    }
    sessionId = capture->LogIn("reader", "pw");
    return *capture;
  }

  std::unique_ptr<TPageCapture> capture;
  std::string sessionId;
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

// The whole road of a page: session, routing, the list's data operation, rendering, sending.
void ObjectListPage(benchmark::State& state) {
  TModel& model = Model();
  TPageCapture& capture = model.Capture();
  const TPageCapture::TPage first = capture.Get("object.list.xsi", model.sessionId);
  if (first.templateName != "object_list.xsi") {
    state.SkipWithError("the object list was not rendered");
    return;
  }
  model.TimePages(state, [&] { return capture.Get("object.list.xsi", model.sessionId); });
}
// The CPU column is the whole process (server and client threads) per page: on a busy
// machine the wall time says little.
BENCHMARK(ObjectListPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_model.reset();
  return 0;
}
