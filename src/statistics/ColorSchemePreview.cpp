#include "statistics/ColorSchemePreview.h"

#include "statistics/TGraphRenderer.h"

namespace ov {

namespace {

constexpr uint32_t kWidth = 747;
constexpr uint32_t kHeight = 120;
constexpr int kPoints = 10;
// A fixed day, so the preview of a scheme is always the same picture (the day layout's labels
// are hours 00 to 23, whatever the local zone).
constexpr int64_t kDayStart = 1700006400;
constexpr int64_t kDay = 86400;
// The ten values of the first series; the others run below it, 15 apart.
constexpr double kValues[kPoints] = {62, 70, 66, 81, 90, 77, 72, 85, 94, 88};

}  // namespace

std::vector<uint8_t> DrawColorSchemePreview(const TReportColorScheme& scheme,
                                            const TBitmapFont* font) {
  TGraphRenderer renderer;
  renderer.SetFont(font);
  renderer.SetColorScheme(&scheme);
  renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutDay);
  renderer.SetShowExtremes(false);
  renderer.SetSize(kWidth, kHeight);
  renderer.SetValueMin(0.0);
  renderer.SetValueMax(100.0);
  renderer.SetPeriodStart(kDayStart);
  renderer.SetPeriodEnd(kDayStart + kDay);
  for (int series = 0; series < TGraphRenderer::kMaxDrawnSeries; ++series) {
    renderer.AddSeries(false);
    for (int i = 0; i < kPoints; ++i) {
      renderer.AddPoint(kDayStart + (i * kDay) / (kPoints - 1), kValues[i] - 15.0 * series);
    }
  }
  renderer.Draw();
  return renderer.WritePng();
}

}  // namespace ov
