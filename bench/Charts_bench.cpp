// Chart drawing: a 747 x 120 agent chart of 720 samples (the last 12 hours, extremes marked)
// and a 1200 x 400 report chart of four series of 10,000 samples each, each drawn and written
// as PNG. Reports the PNG size of each as a counter; the shipped font.kfv is read from the
// executable's output folder (pass another path as the first argument).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/TReportColorScheme.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"

namespace ov {
namespace {

constexpr int64_t kStart = 1700000000;
TBitmapFont g_font;

std::vector<uint8_t> AgentChart() {
  TReportColorScheme scheme;
  TReportColorScheme::BuiltIn(1, scheme);
  TGraphRenderer renderer;
  renderer.SetFont(&g_font);
  renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutTwelveHours);
  renderer.SetShowExtremes(true);
  renderer.SetSize(747, 120);
  renderer.SetColors(scheme);
  renderer.SetUnit("ms");
  renderer.SetPeriodStart(kStart);
  renderer.SetPeriodEnd(kStart + 43200);
  renderer.AddSeries(false);
  for (int i = 0; i < 720; ++i) {
    renderer.AddPoint(kStart + 60 * i, 120.0 + 60.0 * std::sin(i / 45.0) + (i % 7) * 4.0);
  }
  renderer.Draw();
  return renderer.WritePng();
}

std::vector<uint8_t> ReportChart() {
  TReportColorScheme scheme;
  TReportColorScheme::BuiltIn(3, scheme);
  TGraphRenderer renderer;
  renderer.SetFont(&g_font);
  renderer.SetColorScheme(&scheme);
  renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutWeek);
  renderer.SetOutlineBlack(true);
  renderer.SetStripedFill(false);
  renderer.SetDrawMinimum(true);
  renderer.SetDrawMaximum(true);
  renderer.SetSize(1200, 400);
  renderer.SetPeriodStart(kStart);
  renderer.SetPeriodEnd(kStart + 7 * 86400);
  for (int s = 0; s < 4; ++s) {
    renderer.AddSeries(false);
    for (int i = 0; i < 10000; ++i) {
      renderer.AddPoint(kStart + i * 60, 70.0 - 15.0 * s + 12.0 * std::sin(i / (300.0 + 70 * s)) +
                                              (i * 7919 % 13));
    }
  }
  renderer.Draw();
  return renderer.WritePng();
}

void Run(benchmark::State& state, std::vector<uint8_t> (*draw)()) {
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = draw();
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  // A chart that drew nothing would be a few hundred bytes of one colour.
  if (bytes < 2000) state.SkipWithError("the chart came out empty");
  state.counters["png_bytes"] = static_cast<double>(bytes);
}

void BM_AgentChart747x120(benchmark::State& state) { Run(state, AgentChart); }
void BM_ReportChart1200x400FourSeries(benchmark::State& state) { Run(state, ReportChart); }

BENCHMARK(BM_AgentChart747x120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportChart1200x400FourSeries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  const std::string font = argc > 1 && argv[1][0] != '-' ? argv[1] : OV_FONT_FILE;
  try {
    ov::g_font.Load(font.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot load %s: %s\n", font.c_str(), error.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
