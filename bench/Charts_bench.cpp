// Chart drawing: a 747 x 120 agent chart of 720 samples (the last 12 hours, extremes marked)
// and a 1200 x 400 report chart of four series of 10,000 samples each, each drawn and written
// as PNG, beside the same charts written by the previous writer (Crypto++ at level 8) as the
// reference; then the PNG writing alone at every zlib level (how the writer's level was
// chosen). Each run decodes its last PNG back and compares it with the drawn pixels before it
// reports. The goal of the agent chart, drawn and written: under 3 ms. The shipped font.kfv is
// read from the executable's output folder (pass another path as the first argument).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChartBench.h"
#include "model/TReportColorScheme.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"
#include "statistics/TPngWriter.h"
#include "testing/PngTestSupport.h"

namespace ov {
namespace {

constexpr int64_t kStart = 1700000000;
TBitmapFont g_font;

std::unique_ptr<TGraphRenderer> AgentChart() { return bench::DrawAgentChart(g_font); }

std::unique_ptr<TGraphRenderer> ReportChart() {
  TReportColorScheme scheme;
  TReportColorScheme::BuiltIn(3, scheme);
  auto renderer = std::make_unique<TGraphRenderer>();
  renderer->SetFont(&g_font);
  renderer->SetColorScheme(&scheme);
  renderer->SetTimeAxisLayout(TGraphRenderer::kLayoutWeek);
  renderer->SetOutlineBlack(true);
  renderer->SetStripedFill(false);
  renderer->SetDrawMinimum(true);
  renderer->SetDrawMaximum(true);
  renderer->SetSize(1200, 400);
  renderer->SetPeriodStart(kStart);
  renderer->SetPeriodEnd(kStart + 7 * 86400);
  for (int s = 0; s < 4; ++s) {
    renderer->AddSeries(false);
    for (int i = 0; i < 10000; ++i) {
      renderer->AddPoint(kStart + i * 60, 70.0 - 15.0 * s + 12.0 * std::sin(i / (300.0 + 70 * s)) +
                                               (i * 7919 % 13));
    }
  }
  renderer->Draw();
  return renderer;
}

using TChart = std::unique_ptr<TGraphRenderer> (*)();
// level -1: the previous writer.
std::vector<uint8_t> Png(const TGraphRenderer& chart, int level) {
  const auto width = static_cast<uint32_t>(chart.GetWidth());
  const auto height = static_cast<uint32_t>(chart.GetHeight());
  if (level < 0) return bench::PreviousPngWrite(width, height, chart.GetPixels().data());
  return TPngWriter(level).Write(width, height, 3, chart.GetPixels().data());
}

// The real work: the PNG decodes back to the drawn pixels, and the chart is not one colour.
bool Check(benchmark::State& state, const TGraphRenderer& chart, const std::vector<uint8_t>& png) {
  TDecodedPng decoded;
  const std::string error = DecodePng(png, decoded);
  if (!error.empty() || decoded.pixels != chart.GetPixels()) {
    state.SkipWithError(("the PNG does not decode to the chart: " + error).c_str());
    return false;
  }
  if (png.size() < 2000) {
    state.SkipWithError("the chart came out empty");
    return false;
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
  return true;
}

// Drawn and written, as a page draws it.
void Whole(benchmark::State& state, TChart draw, int level, const char* label) {
  std::unique_ptr<TGraphRenderer> chart;
  std::vector<uint8_t> png;
  for (auto _ : state) {
    chart = draw();
    png = level < 0 ? Png(*chart, level) : chart->WritePng();
    benchmark::DoNotOptimize(png.data());
  }
  if (Check(state, *chart, png)) state.SetLabel(label);
}

// The PNG writing alone, at one level.
void WriteOnly(benchmark::State& state, TChart draw) {
  const std::unique_ptr<TGraphRenderer> chart = draw();
  const int level = static_cast<int>(state.range(0));
  std::vector<uint8_t> png;
  for (auto _ : state) {
    png = Png(*chart, level);
    benchmark::DoNotOptimize(png.data());
  }
  if (Check(state, *chart, png)) {
    state.SetLabel(level < 0 ? "previous writer"
                   : level == TPngWriter::kDefaultLevel ? "zlib, the writer's level"
                                                        : "zlib");
  }
}

void BM_AgentChart747x120(benchmark::State& state) {
  Whole(state, AgentChart, TPngWriter::kDefaultLevel, "goal < 3 ms");
}
void BM_AgentChart747x120PreviousWriter(benchmark::State& state) {
  Whole(state, AgentChart, -1, "reference");
}
void BM_ReportChart1200x400FourSeries(benchmark::State& state) {
  Whole(state, ReportChart, TPngWriter::kDefaultLevel, "");
}
void BM_ReportChart1200x400FourSeriesPreviousWriter(benchmark::State& state) {
  Whole(state, ReportChart, -1, "reference");
}
void BM_AgentChartPngOnly(benchmark::State& state) { WriteOnly(state, AgentChart); }
void BM_ReportChartPngOnly(benchmark::State& state) { WriteOnly(state, ReportChart); }

BENCHMARK(BM_AgentChart747x120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentChart747x120PreviousWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportChart1200x400FourSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportChart1200x400FourSeriesPreviousWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentChartPngOnly)->DenseRange(-1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportChartPngOnly)->DenseRange(-1, 9)->Unit(benchmark::kMillisecond);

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
