// The agent's 12-hour charts: which parameters get one, and how one is drawn from a copy of
// its collection's samples.
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "core/IGraphRenderer.h"
#include "core/IStatisticsDatabase.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TMemoryFile.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTime.h"
#include "model/TReportColorScheme.h"

namespace ov {

namespace {

constexpr uint8_t kStatusId = IStatisticsDatabase::kStatusType;
constexpr uint8_t kTestTimeId = IStatisticsDatabase::kTestTimeType;
// The built-in colour scheme the agent charts are drawn in.
constexpr uint32_t kChartColorScheme = 1;

// A no-value sample breaks the line instead of being drawn.
void Plot(IGraphRenderer& renderer, int64_t time, double value) {
  if (value == static_cast<double>(TStatisticsParameter::kNoValue)) {
    renderer.AddLineBreak(time);
  } else {
    renderer.AddPoint(time, value);
  }
}

}  // namespace

int TTavrixPlugin::GetStatisticsCharts(TPtrArray<std::vector<uint8_t>>& images,
                                       TPtrArray<uint32_t>& sizes, TPropertyRecord& record,
                                       int parameterIndex, uint32_t width, uint32_t height,
                                       bool axisLabels) {
  if (m_context == nullptr) return 0;

  TPtrArray<const TStatisticsParameter*> chosen;
  if (parameterIndex >= 0) {
    if (const TStatisticsParameter* parameter = GetStatisticsParameterAt(parameterIndex)) {
      chosen.Add(parameter);
    }
  } else {
    for (const TStatisticsParameter& parameter : m_parameters) {
      if (parameter.GetId() != kStatusId && parameter.GetId() != kTestTimeId) {
        chosen.Add(&parameter);
      }
    }
    if (const TStatisticsParameter* testTime = FindStatisticsParameter(kTestTimeId)) {
      chosen.Add(testTime);
    }
    if (const TStatisticsParameter* status = FindStatisticsParameter(kStatusId)) {
      chosen.Add(status);
    }
  }

  int drawn = 0;
  for (const TStatisticsParameter* parameter : chosen) {
    if (!parameter->IsDisplayed() || parameter->GetCollection() == nullptr) continue;
    std::unique_ptr<IGraphRenderer> renderer = m_context->CreateGraphRenderer();
    if (!renderer) return drawn;
    std::vector<uint8_t> png;
    TString caption;
    DrawChart(*parameter, *renderer, width, height, axisLabels, png, caption);

    TPropertyRecord child;
    child.AddValue("graph_description", parameter->GetDescription());
    child.AddValue("graph_area", renderer->GetAreaText());
    child.AddValue("graph_unit", parameter->GetUnit());
    child.AddValue("graph_min", renderer->GetResultText(0));
    child.AddValue("graph_max", renderer->GetResultText(1) + " " + renderer->GetResultText(2));
    child.AddValue("graph_footer", caption);
    child.AddValue("graph_recordtype", static_cast<int>(parameter->GetId()));
    record.AddChild(child);
    sizes.Add(static_cast<uint32_t>(png.size()));
    images.Add(std::move(png));
    ++drawn;
  }
  return drawn;
}

void TTavrixPlugin::DrawChart(const TStatisticsParameter& parameter, IGraphRenderer& renderer,
                              uint32_t width, uint32_t height, bool axisLabels,
                              std::vector<uint8_t>& png, TString& caption) {
  const bool status = parameter.GetId() == kStatusId;
  renderer.SetSize(width, height);
  TReportColorScheme colors;
  TReportColorScheme::BuiltIn(kChartColorScheme, colors);
  renderer.SetColors(colors);
  renderer.SetUnit(parameter.GetUnit());
  renderer.SetValueMin(parameter.GetValueMin());
  renderer.SetValueMax(parameter.GetValueMax());
  renderer.SetThirdValue(parameter.GetThirdValue());
  renderer.SetMarkerLine1(parameter.GetMarkerLine1());
  renderer.SetMarkerLine2(parameter.GetMarkerLine2());
  renderer.ShowAxisLabels(axisLabels);
  if (status) renderer.SetStatusAxis();
  const int64_t end = NowSeconds();
  const int64_t start = end - kChartSpanSeconds;
  renderer.SetPeriodStart(start);
  renderer.SetPeriodEnd(end);
  renderer.AddSeries(status);

  // The copy is taken under the collection's lock and drawn without it; a lock that stays
  // busy leaves the chart without points.
  TPtrArray<TStatSample> samples;
  if (parameter.GetCollection()->CopySamples(samples, kChartLockTimeoutMs)) {
    ConvertStatisticsValues(parameter.GetId(), samples);
  }
  // A sample before the span is carried to its start, so the line does not begin with a gap.
  bool remembered = false;
  double rememberedValue = 0.0;
  bool inside = false;
  for (const TStatSample& sample : samples) {
    if (sample.time < start) {
      remembered = true;
      rememberedValue = sample.value;
      continue;
    }
    if (sample.time > end) continue;
    if (!inside) {
      inside = true;
      if (remembered) Plot(renderer, start, rememberedValue);
    }
    Plot(renderer, sample.time, sample.value);
  }

  renderer.Draw();
  const TTime from(start);
  const TTime to(end);
  caption = TString::Formatted("Chart time span %s %s to %s %s", from.FormatDate().CStr(),
                               from.FormatTime().CStr(), to.FormatDate().CStr(),
                               to.FormatTime().CStr());
  TMemoryFile file;
  renderer.WritePng(file);
  png = file.GetData();
}

}  // namespace ov
