// The agent views at scale: agent.list.xsi and agent.typelist.xsi (every kind unfolded) over
// 1,000 hosts with 10 agents each (10,000 agents of the built kinds), through a real web server
// on loopback (TPageCapture, which also keeps a copy of every page's variables). Each page
// takes one host lock per host and one agent lock per agent. Prints milliseconds per page
// (the time column) and pages per second; each run first checks that the page listed every
// agent. Run by hand:
//   cmake --build build/release --target ov_bench_agentlists && build/release/bench/ov_bench_agentlists
// OV_BENCH_HOSTS=<n> takes n hosts instead of 1,000 (a sanitizer build answers a page of
// 10,000 agents after the test client's 15 s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ObjectModelBench.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TPageCapture.h"

namespace {

using namespace ov;

constexpr int kNetworks = 10;
constexpr int kAgentsPerObject = 10;

int Hosts() {
  const char* text = std::getenv("OV_BENCH_HOSTS");
  const int hosts = text != nullptr ? std::atoi(text) : 0;
  return hosts > 0 ? hosts : 1000;
}
const int kObjects = Hosts();

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_agentlists", kNetworks, kObjects, kAgentsPerObject) {
    capture = std::make_unique<TPageCapture>();
    capture->SetObjectModule(module.get());
    capture->AddOperator("admin", "pw", 0x20 | 0x800 | 0x1000);
    session = capture->LogIn("admin", "pw");
    // The tree shows each kind once (stored closed), then every kind is opened.
    capture->Get("agent.typelist.xsi", session);
    capture->Get("agent.typelist_shownode.xsi?nodeid=0&all=true", session);
  }
  ~TModel() override { capture.reset(); }
  std::unique_ptr<TPageCapture> capture;
  std::string session;
};

std::unique_ptr<TModel> g_model;

TModel& Model() {
  if (!g_model) g_model = std::make_unique<TModel>();
  return *g_model;
}

// Rows of the page's loop "l1", or, with `inner`, of every row's loop of that name.
int Rows(const TPageCapture::TPage& page, const char* inner) {
  const TTemplateVariable* rows = page.variables.Find("l1");
  if (rows == nullptr) return -1;
  if (inner == nullptr) return rows->GetRowCount();
  int count = 0;
  for (int i = 0; i < rows->GetRowCount(); ++i) {
    const TTemplateVariable* lines = rows->GetRow(i).Find(inner);
    if (lines != nullptr) count += lines->GetRowCount();
  }
  return count;
}

void RenderPage(benchmark::State& state, const std::string& url, const char* inner) {
  TModel& model = Model();
  const TPageCapture::TPage first = model.capture->Get(url, model.session);
  // The test client waits 15 s for an answer: a slow (sanitizer) build may miss it.
  if (first.status != 200) {
    state.SkipWithError("the page was not answered in time");
    return;
  }
  if (Rows(first, inner) != kObjects * kAgentsPerObject) {
    state.SkipWithError("the page did not list every agent");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    const TPageCapture::TPage page = model.capture->Get(url, model.session);
    if (page.status != 200) {
      state.SkipWithError("the page was not rendered");
      return;
    }
    bytes = page.body.size();
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["page_kb"] = static_cast<double>(bytes) / 1024.0;
}

void AgentList(benchmark::State& state) { RenderPage(state, "agent.list.xsi", nullptr); }
// The CPU column is the whole process (server and client threads) per page: on a busy
// machine the wall time says little.
BENCHMARK(AgentList)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void AgentTypeTreeUnfolded(benchmark::State& state) {
  RenderPage(state, "agent.typelist.xsi", "l2");
}
BENCHMARK(AgentTypeTreeUnfolded)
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
