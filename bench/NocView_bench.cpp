// The host NOC view at scale: object.noc.xsi (the quick-login page 3) over 1,000 hosts with 5
// agents each (5,000 agents of the built kinds) and 20 operators logged in, rendered by a real
// web server on loopback (TPageCapture). Prints pages per second and, as "lock_ms", how long
// the view's data operation held the model lock. The first page is checked to show every
// host and all 20 operators before anything is timed; a second run times the data operation
// alone. Run by hand:
//   cmake --build build/release --target ov_bench_nocview && build/release/bench/ov_bench_nocview
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ObjectModelBench.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TPageCapture.h"

namespace {

using namespace ov;

constexpr int kNetworks = 10;
// OV_BENCH_HOSTS=<n> and OV_BENCH_AGENTS=<m> take n hosts of m agents instead (the view of
// one large import: 50,000 hosts of one agent each).
const int kObjects = BenchSizeFromEnvironment("OV_BENCH_HOSTS", 1000);
const int kAgentsPerObject = BenchSizeFromEnvironment("OV_BENCH_AGENTS", 5);
constexpr int kOperators = 20;
constexpr const char* kPage = "autologin.xsi?user=wall&key=KEY&page=3";

// The manager's view of the capture's server: only the session question is asked of it.
class TCaptureWebServer final : public IHttpServer {
 public:
  explicit TCaptureWebServer(THttpSessionTable& sessions) : m_sessions(sessions) {}
  void SetRootFolder(const TString&) override {}
  void Start() override {}
  void Stop() override {}
  void SetPageModules(IUserModule*, IOperatorModule*, IObjectModule*, ISettingsModule*,
                      IReportModule*) override {}
  uint64_t GetPageContainerMemory() const override { return 0; }
  void AddUserPage(const TString&, const TString&, const TString&, const TString&) override {}
  bool HasLiveSession(const TString& name) override { return m_sessions.HasLiveSession(name); }

 private:
  THttpSessionTable& m_sessions;
};

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_nocview", kNetworks, kObjects, kAgentsPerObject) {
    capture = std::make_unique<TPageCapture>();
    capture->SetObjectModule(module.get());
    capture->AddOperator("wall", "pw", TOperator::kRightQuickLogin, "KEY");
    factory.makeHttpServer = [this](TTavrixCore&) {
      return std::make_unique<TCaptureWebServer>(capture->Router().GetSessions());
    };
    core->GetWebServerSlot().Start();
    TWriteGuard operators(core->GetModel().GetOperatorStore().GetOperatorLock());
    operators.Lock(TReadWriteLock::kInfinite);
    for (int i = 0; i < kOperators; ++i) {
      const std::string name = "op" + std::to_string(i);
      TRefPtr<TOperator> op = MakeRef<TOperator>();
      op->SetUserName(name.c_str());
      core->GetModel().GetOperatorStore().AddOperator(op.Get());
      capture->AddOperator(name, "pw", 0);
      loggedIn += capture->LogIn(name, "pw").empty() ? 0 : 1;
    }
  }
  ~TModel() override {
    core->Shutdown();
    capture.reset();
  }
  std::unique_ptr<TPageCapture> capture;
  int loggedIn = 0;
};

std::unique_ptr<TModel> g_model;

TModel& Model() {
  if (!g_model) g_model = std::make_unique<TModel>();
  return *g_model;
}

void ObjectNocView(benchmark::State& state) {
  TModel& model = Model();
  const TPageCapture::TPage first = model.capture->Get(kPage);
  // The test client waits 15 s for an answer: a slow (sanitizer) build may miss it.
  if (first.status != 200) {
    state.SkipWithError("the page was not answered in time");
    return;
  }
  const TTemplateVariable* rows = first.variables.Find("lObjectLoop");
  if (model.loggedIn != kOperators || rows == nullptr || rows->GetRowCount() != kObjects ||
      first.Variable("operator_activecount") != std::to_string(kOperators)) {
    state.SkipWithError("the page did not show every host and operator");
    return;
  }
  model.TimePages(state, [&] { return model.capture->Get(kPage); });
}
BENCHMARK(ObjectNocView)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view's data operation alone, without the rendering.
void ObjectNocViewData(benchmark::State& state) {
  TModel& model = Model();
  double lockMs = 0;
  for (auto _ : state) {
    TNameValueList kinds;
    TNameValueList rows;
    TNameValueList counters;
    TString error;
    if (!model.module->GetObjectNocView(kinds, rows, counters, "", false, error) ||
        rows.GetRecords().GetCount() != kObjects) {
      state.SkipWithError("the view did not answer every host");
      return;
    }
    lockMs += model.LastLockMs();
  }
  state.counters["lock_ms"] = benchmark::Counter(lockMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ObjectNocViewData)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_model.reset();
  return 0;
}
