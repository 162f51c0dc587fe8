// The agent page at load: agent.info.xsi for an agent with six statistics charts, each drawn
// as a 747 x 120 PNG of 720 samples per page (as the module draws them), stored in the
// operator's folder of the user area and rendered by a real server on loopback (TPageCapture).
// Prints pages per second, beside the same page with the charts of the previous PNG writer (the
// reference; the goal: under 20 ms a page); each run first checks that the page had six chart
// rows and that the sixth chart fetched back decodes to the pixels drawn. The shipped font.kfv
// is read from the executable's output folder. Run by hand:
//   cmake --build build/release --target ov_bench_agentinfo && build/release/bench/ov_bench_agentinfo
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectModelBench.h"
#include "ChartBench.h"
#include "core/TModel.h"
#include "foundation/TTemplateVariable.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"
#include "testing/PngTestSupport.h"
#include "testing/TPageCapture.h"

namespace {

using namespace ov;

constexpr int kCharts = 6;
TBitmapFont g_font;

// The previous PNG writer (the reference run) instead of the writer the program uses.
bool g_previousWriter = false;

std::unique_ptr<TGraphRenderer> DrawRenderer(int n) { return bench::DrawAgentChart(g_font, n); }

std::vector<uint8_t> DrawChart(int n) {
  const std::unique_ptr<TGraphRenderer> renderer = DrawRenderer(n);
  if (!g_previousWriter) return renderer->WritePng();
  return bench::PreviousPngWrite(747, 120, renderer->GetPixels().data());
}

// The module with the agent's charts drawn from a fixed series on every call.
class TChartModule : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;
  bool GetAgentGraphs(uint32_t, uint32_t, TPtrArray<std::vector<uint8_t>>& images,
                      TPtrArray<uint32_t>& sizes, TNameValueList& records, TString&) override {
    for (int n = 0; n < kCharts; ++n) {
      std::vector<uint8_t> png = DrawChart(n);
      sizes.Add(static_cast<uint32_t>(png.size()));
      images.Add(std::move(png));
      TPropertyRecord record;
      record.AddValue("graph_description", TString::Formatted("Value %d", n));
      record.AddValue("graph_area", "<area shape=\"rect\" coords=\"0,0,10,10\" title=\"x\">");
      record.AddValue("graph_min", "61.00");
      record.AddValue("graph_max", "204.00");
      record.AddValue("graph_unit", "ms");
      record.AddValue("graph_recordtype", 1);
      records.GetRecords().AddTail(record);
    }
    return true;
  }
};

struct TModel : TObjectModelBench {
  TModel() : TObjectModelBench("ov_bench_agentinfo", 1, 1, 1) {
    charts = std::make_unique<TChartModule>(core->GetPageContext());
    capture = std::make_unique<TPageCapture>();
    capture->SetObjectModule(charts.get());
    capture->AddOperator("admin", "pw", 0x20 | 0x800 | 0x1000);
    session = capture->LogIn("admin", "pw");
    TTavrixObject* host = core->GetModel().GetObjectStore().GetObject(0);
    url = "agent.info.xsi?objectid=" + std::to_string(host->GetId()) +
          "&agentid=" + std::to_string(host->GetAgent(0)->GetId());
  }
  ~TModel() override {
    capture.reset();
    charts.reset();
  }
  std::unique_ptr<TChartModule> charts;
  std::unique_ptr<TPageCapture> capture;
  std::string session;
  std::string url;
};

void AgentInfoSixCharts(benchmark::State& state) {
  TModel model;
  const TPageCapture::TPage first = model.capture->Get(model.url, model.session);
  const TTemplateVariable* rows = first.variables.Find("lStat");
  if (first.templateName != "agent_info.xsi" || rows == nullptr ||
      rows->GetRowCount() != kCharts) {
    state.SkipWithError("the page did not show six charts");
    return;
  }
  const TPageCapture::TPage chart = model.capture->Get("usr/admin/graph5.png", model.session);
  TDecodedPng decoded;
  if (chart.status != 200 ||
      !DecodePng(std::vector<uint8_t>(chart.body.begin(), chart.body.end()), decoded).empty() ||
      decoded.pixels != DrawRenderer(kCharts - 1)->GetPixels()) {
    state.SkipWithError("the sixth chart was not stored as drawn");
    return;
  }
  for (auto _ : state) {
    const TPageCapture::TPage page = model.capture->Get(model.url, model.session);
    if (page.status != 200) {
      state.SkipWithError("the page was not rendered");
      return;
    }
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AgentInfoSixCharts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same page with the charts written by the previous writer: the reference of the goal
// (the page with six charts under 20 ms).
void AgentInfoSixChartsPreviousWriter(benchmark::State& state) {
  g_previousWriter = true;
  AgentInfoSixCharts(state);
  g_previousWriter = false;
}
BENCHMARK(AgentInfoSixChartsPreviousWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_font.Load(OV_FONT_FILE);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
