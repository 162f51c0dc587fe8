// The report build of CReportThread: template and colours, one page item per shown item, the
// statistics requests of all graphs (one per agent and parameter type), the reads into the
// graphs' renderers, then the page or the export.
#include <algorithm>
#include <cstdlib>

#include "core/IStatisticsContext.h"
#include "core/TListLocks.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TTime.h"
#include "statistics/CReportThread.h"
#include "statistics/TBitmapFont.h"

namespace ov {

namespace {

constexpr float kNoThreshold = TStatSample::kNoValue;
// Renderers allocate a bucket per column and a pixel buffer: a stored size is kept in range.
constexpr uint32_t kMinGraphSize = 1;
constexpr uint32_t kMaxGraphSize = TGraphRenderer::kMaxSize;

bool IsMarker(float value) {
  return value == TStatSample::kNoValue || value == TStatSample::kStarted ||
         value == TStatSample::kStopped;
}

// A filter or scale text as a decimal number; false for an empty text.
bool ReadDecimal(const TString& text, double& value) {
  TString trimmed = text;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  value = std::strtod(trimmed.CStr(), nullptr);
  return true;
}

uint32_t ClampSize(uint32_t size) { return std::clamp(size, kMinGraphSize, kMaxGraphSize); }

}  // namespace

void CReportThread::AddDataRequest(std::vector<TDataRequest>& requests, uint32_t agentId,
                                   uint16_t parameterType, int64_t from, int64_t to,
                                   float& threshold,
                                   std::vector<TRefPtr<TTavrixPlugin>>* agents) {
  // One read per agent and type: a second graph of the pair widens the first one's request.
  for (TDataRequest& request : requests) {
    if (request.range.agentId == agentId && request.range.parameterType == parameterType) {
      request.range.periodStart = std::min(request.range.periodStart, from);
      request.range.periodEnd = std::max(request.range.periodEnd, to);
      return;
    }
  }
  TDataRequest request;
  request.range.agentId = agentId;
  request.range.parameterType = static_cast<uint8_t>(parameterType);
  request.range.periodStart = from;
  request.range.periodEnd = to;
  {
    TListLocks objects(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(IStatisticsContext::kLockTimeoutMs)) {
      request.agent = m_context.FindPlugin(agentId);
      if (request.agent) {
        const TStatisticsParameter* parameter =
            parameterType <= 0xFF
                ? request.agent->FindStatisticsParameter(static_cast<uint8_t>(parameterType))
                : nullptr;
        if (parameter != nullptr) threshold = static_cast<float>(parameter->GetMarkerLine1());
        if (agents != nullptr &&
            std::find(agents->begin(), agents->end(), request.agent) == agents->end()) {
          agents->push_back(request.agent);
        }
      }
    }
  }
  requests.push_back(std::move(request));
}

void CReportThread::SetupGraph(const TReportGraph& graph, int64_t periodStart,
                               int64_t periodEnd, uint32_t days, TGraphRenderer& renderer,
                               const TStatisticsParameter* parameter, TString& periodText) {
  const uint32_t flags = graph.GetFlags();
  renderer.SetOutlineBlack(true);
  renderer.SetStripedFill(false);
  renderer.SetShowExtremes(false);
  renderer.SetFill((flags & 0x10) != 0);
  renderer.SetDrawAverage((flags & 0x02) != 0);
  renderer.SetDrawMinimum((flags & 0x04) != 0);
  renderer.SetDrawMaximum((flags & 0x08) != 0);
  renderer.SetFont(dynamic_cast<const TBitmapFont*>(m_context.GetBitmapFont()));
  if (parameter != nullptr) {
    renderer.SetValueMin(parameter->GetValueMin());
    renderer.SetValueMax(parameter->GetValueMax());
    renderer.SetDefaultRange(parameter->GetThirdValue());
    renderer.SetUnit(parameter->GetUnit());
  }
  double scale = 0.0;
  if (ReadDecimal(graph.GetScaleMin(), scale)) renderer.SetValueMin(scale);
  if (ReadDecimal(graph.GetScaleMax(), scale)) renderer.SetValueMax(scale);
  renderer.SetSize(ClampSize(graph.GetWidth()), ClampSize(graph.GetHeight()));
  renderer.SetPeriodEnd(periodEnd);
  renderer.SetPeriodStart(periodStart);
  if (parameter != nullptr && parameter->GetId() == IStatisticsDatabase::kStatusType) {
    renderer.SetStatusAxis();
  }
  if (graph.GetInputCount() > 1) renderer.SetFill(false);

  const TTime start(periodStart);
  const TTime end(periodEnd);
  switch (graph.GetPeriod()) {
    case TReportGraph::kUserDefined:
      renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutPeriod);
      periodText = start.FormatDateRange(end);
      break;
    case TReportGraph::kLastDay:
    case TReportGraph::kCurrentDay:
      renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutDay);
      periodText = start.FormatDate();
      break;
    case TReportGraph::kLastWeek:
    case TReportGraph::kCurrentWeek:
      renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutWeek);
      periodText = start.FormatDateRange(end);
      break;
    case TReportGraph::kLastMonth:
    case TReportGraph::kCurrentMonth:
      renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutMonth);
      renderer.SetPeriodDays(static_cast<int32_t>(days));
      periodText = start.FormatMonthRange(end);
      break;
    case TReportGraph::kLastDays:
      renderer.SetPeriodDays(std::atoi(graph.GetPeriodFrom().CStr()));
      periodText = start.FormatDateRange(end);
      break;
    default:
      periodText = TString();
      break;
  }
  renderer.SetColorScheme(&m_scheme);
}

bool CReportThread::OnRangeData(const IStatisticsDatabase::TRangeBlock& block) {
  if (block.request == nullptr) return true;
  const uint32_t agentId = block.request->agentId;
  const uint16_t type = block.request->parameterType;
  std::vector<TReportPageItem*> taking;
  for (int k = 0; k < m_pageItems.GetCount(); ++k) {
    TReportPageItem& item = *m_pageItems.GetAt(k);
    item.pageIndex = k;
    item.currentSeries = -1;
    if (item.itemType != TReportItem::kGraph || !item.graph) continue;
    uint32_t position = 0;
    if (item.graph->FindInputByAgentAndType(agentId, type, position)) {
      item.currentSeries = static_cast<int>(position);
      taking.push_back(&item);
    }
    item.filterMinSet = ReadDecimal(item.graph->GetFilterMin(), item.filterMin);
    item.filterMaxSet = ReadDecimal(item.graph->GetFilterMax(), item.filterMax);
  }
  if (block.count <= 0 || taking.empty()) return true;

  TPtrArray<TStatSample> samples;
  for (int i = 0; i < block.count; ++i) samples.Add(block.samples[i]);
  const size_t requestIndex = static_cast<size_t>(block.requestIndex);
  if (requestIndex < m_dataRequests.size() && m_dataRequests[requestIndex].agent) {
    m_dataRequests[requestIndex].agent->ConvertStatisticsValues(type, samples);
  }

  const bool exporting = m_settings.exportData;
  for (const TStatSample& sample : samples) {
    for (TReportPageItem* item : taking) {
      if (sample.time < item->periodStart) {
        item->prePeriodSample = sample;
        continue;
      }
      if (sample.time > item->periodEnd) continue;
      double value = sample.value;
      if (!IsMarker(sample.value)) {
        if (item->filterMinSet && value < item->filterMin) value = item->filterMin;
        if (item->filterMaxSet && value > item->filterMax) value = item->filterMax;
      }
      if (item->currentSeries < 0 ||
          item->currentSeries >= item->renderer.GetSeriesCount()) {
        if (!exporting) continue;
      }
      if (exporting) {
        TStatSample filtered = sample;
        filtered.value = static_cast<float>(value);
        if (requestIndex < m_dataRequests.size()) {
          (void)ExportSample(m_dataRequests[requestIndex],
                             static_cast<uint32_t>(item->pageIndex), filtered);
        }
        continue;
      }
      TGraphSeries& series = item->renderer.GetSeries(item->currentSeries);
      if (item->prePeriodSample) {
        series.AddPoint(item->renderer, item->prePeriodSample->time, value,
                        item->prePeriodSample->value == TStatSample::kNoValue
                            ? TGraphSeries::kFailed
                            : 0);
        item->prePeriodSample.reset();
      }
      series.AddPoint(item->renderer, sample.time, value,
                      value == TStatSample::kNoValue ? TGraphSeries::kFailed : 0);
    }
  }
  return true;
}

int CReportThread::ReadFailure(int readResult) {
  if (readResult == IStatisticsDatabase::kReadLocked) return kBuildLocked;
  m_context.LogSystemMessage(
      TString::Formatted("Report %s not made: its statistical data could not be read",
                         m_report->GetName().CStr()),
      0);
  return kBuildFailed;
}

int CReportThread::Build() {
  if (!m_report || m_context.GetStatisticsDatabase() == nullptr) return kBuildFailed;
  const bool exporting = m_settings.exportData;
  for (const TString& user : m_settings.users) m_recipients.Add(TMailRecipient("", user));

  {
    TListLocks reports(m_context.GetListLocks(), {{TListLocks::kReports, TListLocks::kRead}});
    if (reports.Lock(kTemplateLockTimeoutMs)) {
      m_template = m_context.FindReportTemplate(m_report->GetTemplateId());
    }
  }
  if (!m_template) {
    m_context.LogSystemMessage(kNoTemplateText, 0);
    return kBuildFailed;
  }
  if (const TReportColorScheme* scheme = m_context.FindReportColorScheme(
          m_template->GetSchemeId())) {
    m_scheme = *scheme;
  } else if (m_template->GetSchemeId() == TReportColorScheme::kOwnScheme) {
    m_scheme = m_template->GetScheme();
  } else {
    m_context.LogSystemMessage(kNoColorsText, 0);
    return kBuildFailed;
  }

  if (!exporting) AddHeadingVariables();

  IStatisticsDatabase& database = *m_context.GetStatisticsDatabase();
  const TTime reference(m_reportTime);
  for (int i = 0; i < m_report->GetItemCount(); ++i) {
    if (!IsRunning()) return kBuildFailed;
    TRefPtr<TReportItem> reportItem = m_report->GetItem(i);
    if (!reportItem) continue;
    TRefPtr<TReportPageItem> item = MakeRef<TReportPageItem>();
    item->itemType = reportItem->GetType();
    if (item->itemType == TReportItem::kGraph) {
      TRefPtr<TReportGraph> graph(static_cast<TReportGraph*>(reportItem.Get()));
      item->graph = graph;
      TTime start = reference;
      TTime end = reference;
      uint32_t days = 0;
      const uint16_t code = graph->GetPeriod();
      const TString from = code == TReportGraph::kUserDefined || code == TReportGraph::kLastDays
                               ? graph->GetPeriodFrom()
                               : TString();
      const TString to = code == TReportGraph::kUserDefined ? graph->GetPeriodTo() : TString();
      GetPeriodRange(code, reference, &start, &end, &days, from.CStr(), to.CStr());
      item->periodStart = start.GetValue();
      item->periodEnd = end.GetValue();

      float threshold = kNoThreshold;
      for (int n = 0; n < graph->GetInputCount(); ++n) {
        TRefPtr<TReportInput> input = graph->GetInput(n);
        AddDataRequest(m_dataRequests, input->GetAgentId(), input->GetParameterType(),
                       item->periodStart, item->periodEnd, threshold, &m_agents);
        if ((graph->GetFlags() & 0x60) != 0) {
          float unused = kNoThreshold;
          AddDataRequest(m_availabilityRequests, input->GetAgentId(),
                         IStatisticsDatabase::kStatusType, item->periodStart, item->periodEnd,
                         unused, nullptr);
          GetAvailability(input->GetAgentId());
        }
      }
      m_pageItems.Add(item);
      if (!exporting) {
        const TStatisticsParameter* parameter =
            graph->GetDataType() <= 0xFF
                ? database.FindParameterType(static_cast<uint8_t>(graph->GetDataType()))
                : nullptr;
        if ((graph->GetFlags() & 0x80) != 0 && threshold != kNoThreshold &&
            graph->GetInputCount() == 1) {
          item->renderer.SetMarkerLine1(threshold);
        }
        // The buckets follow the renderer's width, which SetupGraph keeps in range.
        const int columns = static_cast<int>(ClampSize(graph->GetWidth()));
        for (int n = 0; n < graph->GetInputCount(); ++n) {
          TGraphSeries* series = item->renderer.AddSeries();
          series->SetStatus(graph->GetInput(n)->GetParameterType() ==
                            IStatisticsDatabase::kStatusType);
          series->SetBucketCount(columns);
        }
        SetupGraph(*graph, item->periodStart, item->periodEnd, days, item->renderer, parameter,
                   item->periodText);
      } else {
        for (int n = 0; n < graph->GetInputCount(); ++n) {
          TRefPtr<TReportInput> input = graph->GetInput(n);
          const TExportEntry entry{input->GetAgentId(), input->GetParameterType(),
                                   static_cast<uint32_t>(i)};
          const bool known =
              std::any_of(m_exportEntries.begin(), m_exportEntries.end(), [&](const auto& e) {
                return e.agentId == entry.agentId && e.parameterType == entry.parameterType &&
                       e.itemIndex == entry.itemIndex;
              });
          if (!known) m_exportEntries.push_back(entry);
        }
      }
    } else if (item->itemType == TReportItem::kComment) {
      item->comment = TRefPtr<TReportComment>(static_cast<TReportComment*>(reportItem.Get()));
      m_pageItems.Add(item);
    } else if (item->itemType == TReportItem::kImage) {
      item->image = TRefPtr<TReportImage>(static_cast<TReportImage*>(reportItem.Get()));
      m_pageItems.Add(item);
    }
  }

  SetRequestTotal(static_cast<int>(m_dataRequests.size() + m_availabilityRequests.size()));
  if (!IsRunning()) return kBuildFailed;
  if (exporting) {
    for (const TExportEntry& entry : m_exportEntries) ExportInfo(entry);
  }

  TPtrArray<IStatisticsDatabase::TRangeRequest> dataRanges;
  for (const TDataRequest& request : m_dataRequests) dataRanges.Add(request.range);
  const int result = ReadStatistics(
      dataRanges, [this](const IStatisticsDatabase::TRangeBlock& block) {
        (void)OnRangeData(block);
      });
  // A report without its data is never delivered as if it had it ("No data available", 0 %
  // availability): the run ends here, and Run says why.
  if (result != IStatisticsDatabase::kReadOk) return ReadFailure(result);
  if (!IsRunning()) return kBuildFailed;

  TPtrArray<IStatisticsDatabase::TRangeRequest> availabilityRanges;
  for (const TDataRequest& request : m_availabilityRequests) {
    availabilityRanges.Add(request.range);
  }
  const int availability = ReadAvailability(availabilityRanges);
  if (availability != IStatisticsDatabase::kReadOk) return ReadFailure(availability);
  if (!IsRunning()) return kBuildFailed;

  if (!exporting) {
    AddPageVariables();
    Deliver();
  }
  return kBuildDone;
}

}  // namespace ov
