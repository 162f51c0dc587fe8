#include "statistics/GoldenCharts.h"

#include <cmath>

#include "model/TReportColorScheme.h"
#include "statistics/ColorSchemePreview.h"
#include "statistics/TGraphRenderer.h"

namespace ov {

namespace {

// Tue, 14 Nov 2023 00:00:00 UTC.
constexpr int64_t kMidnight = 1699920000;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

double Wave(int i, double base, double amplitude, double period) {
  return base + amplitude * std::sin(i / period);
}

// One series over the period with a sample every `every` seconds.
void FillWave(TGraphRenderer& renderer, int64_t start, int64_t end, int64_t every, double base,
              double amplitude, double period) {
  renderer.AddSeries(false);
  int i = 0;
  for (int64_t t = start; t <= end; t += every, ++i) {
    renderer.AddPoint(t, Wave(i, base, amplitude, period));
  }
}

// A renderer in the font and a built-in scheme with its layout, size and period from midnight;
// `flags` set before the size.
void Prepare(TGraphRenderer& renderer, const TBitmapFont& font, uint32_t scheme,
             uint32_t layout, uint32_t width, uint32_t height, int64_t span,
             void (*flags)(TGraphRenderer&)) {
  TReportColorScheme colours;
  TReportColorScheme::BuiltIn(scheme, colours);
  renderer.SetFont(&font);
  renderer.SetColors(colours);
  renderer.SetTimeAxisLayout(layout);
  if (flags != nullptr) flags(renderer);
  renderer.SetSize(width, height);
  renderer.SetPeriodStart(kMidnight);
  renderer.SetPeriodEnd(kMidnight + span);
}

std::vector<uint8_t> Layout(const TBitmapFont& font, uint32_t layout, int64_t span, int days) {
  TGraphRenderer renderer;
  renderer.SetPeriodDays(days);
  Prepare(renderer, font, 2, layout, 480, 160, span, [](TGraphRenderer& r) {
    r.SetOutlineBlack(true);
    r.SetStripedFill(false);
  });
  FillWave(renderer, kMidnight, kMidnight + span, span / 400, 40.0, 25.0, 30.0);
  renderer.Draw();
  return renderer.WritePng();
}

// The agent page's chart of a value: the last 12 hours, extremes marked, a gap of failed tests.
std::vector<uint8_t> TwelveHours(const TBitmapFont& font) {
  TGraphRenderer renderer;
  Prepare(renderer, font, 1, TGraphRenderer::kLayoutTwelveHours, 747, 120, 12 * kHour,
          [](TGraphRenderer& r) { r.SetShowExtremes(true); });
  renderer.SetUnit("ms");
  renderer.AddSeries(false);
  for (int i = 0; i <= 720; ++i) {
    const int64_t t = kMidnight + i * 60;
    if (i >= 300 && i < 330) {
      renderer.AddLineBreak(t);
    } else {
      renderer.AddPoint(t, Wave(i, 120.0, 60.0, 45.0) + (i % 7) * 4.0);
    }
  }
  renderer.Draw();
  return renderer.WritePng();
}

std::vector<uint8_t> Status(const TBitmapFont& font) {
  TGraphRenderer renderer;
  Prepare(renderer, font, 1, TGraphRenderer::kLayoutTwelveHours, 747, 120, 12 * kHour,
          [](TGraphRenderer& r) { r.SetGridLines(1); });
  renderer.SetValueMin(1.0);
  renderer.SetValueMax(3.0);
  TPtrArray<TString> labels;
  labels.Add("Alarm");
  labels.Add("Ok");
  renderer.SetValueLabels(labels);
  renderer.AddSeries(true);
  for (int i = 0; i <= 720; ++i) {
    const bool alarm = (i >= 200 && i < 260) || (i >= 500 && i < 520);
    renderer.AddPoint(kMidnight + i * 60, alarm ? 3.0 : 1.0);
  }
  renderer.Draw();
  return renderer.WritePng();
}

// A report graph of four inputs: filled, striped, extremes and a threshold line.
std::vector<uint8_t> FourSeries(const TBitmapFont& font) {
  TGraphRenderer renderer;
  Prepare(renderer, font, 3, TGraphRenderer::kLayoutDay, 600, 200, kDay, [](TGraphRenderer& r) {
    r.SetShowExtremes(true);
    r.SetDrawMaximum(true);
  });
  renderer.SetUnit("%");
  renderer.SetMarkerLine1(75.0);
  for (int s = 0; s < 4; ++s) {
    FillWave(renderer, kMidnight, kMidnight + kDay, 300, 70.0 - 15.0 * s, 12.0 + 3.0 * s,
             9.0 + 4.0 * s);
  }
  renderer.Draw();
  return renderer.WritePng();
}

}  // namespace

std::vector<TGoldenChart> DrawGoldenCharts(const TBitmapFont& font) {
  std::vector<TGoldenChart> charts;
  charts.push_back({"chart_layout0.png", Layout(font, TGraphRenderer::kLayoutPeriod, 3 * kDay, 0)});
  charts.push_back({"chart_layout1.png", Layout(font, TGraphRenderer::kLayoutDay, kDay, 0)});
  charts.push_back({"chart_layout2.png", Layout(font, TGraphRenderer::kLayoutWeek, 7 * kDay, 0)});
  charts.push_back(
      {"chart_layout3.png", Layout(font, TGraphRenderer::kLayoutMonth, 30 * kDay, 30)});
  charts.push_back({"chart_layout7.png", TwelveHours(font)});
  charts.push_back({"chart_status.png", Status(font)});
  charts.push_back({"chart_four_series.png", FourSeries(font)});
  charts.push_back(
      {"chart_preview.png", DrawColorSchemePreview(TReportColorScheme::TemplateDefault(), &font)});
  return charts;
}

}  // namespace ov
