#include "core/TReportStore.h"

#include <array>

#include "foundation/RecordList.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

bool TReportStore::AddReport(const TRefPtr<TReport>& report, bool assignNewId) {
  if (!report) return false;
  if (assignNewId) report->SetId(GetIdCounter().NextId());
  m_reports.Add(report);
  return true;
}

TRefPtr<TReport> TReportStore::FindReport(uint32_t id) const { return FindById(m_reports, id); }

TRefPtr<TReport> TReportStore::GetReport(int index) const { return RecordAt(m_reports, index); }

void TReportStore::DeleteReport(uint32_t id) {
  const int index = IndexOfId(m_reports, id);
  if (index >= 0) m_reports.RemoveAt(index);
}

void TReportStore::GetReportsUsingAgent(uint32_t agentId,
                                        TPtrArray<TRefPtr<TReport>>& reports) const {
  for (const TRefPtr<TReport>& report : m_reports) {
    for (int n = 0; n < report->GetGraphCount(); ++n) {
      if (report->GetGraph(n)->FindInputByAgent(agentId)) {
        reports.Add(report);
        break;
      }
    }
  }
}

void TReportStore::RemoveAgentFromReports(uint32_t agentId) {
  for (const TRefPtr<TReport>& report : m_reports) {
    for (int n = 0; n < report->GetGraphCount(); ++n) {
      TRefPtr<TReportGraph> graph = report->GetGraph(n);
      for (TRefPtr<TReportInput> input = graph->FindInputByAgent(agentId); input;
           input = graph->FindInputByAgent(agentId)) {
        graph->RemoveInput(input->GetId());
        // Two inputs sharing an id would otherwise keep this loop finding the second forever.
        if (graph->FindInput(input->GetId()) == input) break;
      }
    }
  }
}

bool TReportStore::AddReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate) {
  if (!reportTemplate) return false;
  reportTemplate->SetId(GetIdCounter().NextId());
  if (m_reportTemplates.GetCount() == 0) SetDefaultReportTemplateId(reportTemplate->GetId());
  m_reportTemplates.Add(reportTemplate);
  return true;
}

void TReportStore::AddLoadedReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate) {
  if (reportTemplate) m_reportTemplates.Add(reportTemplate);
}

TRefPtr<TReportTemplate> TReportStore::FindReportTemplate(uint32_t id) const {
  return FindById(m_reportTemplates, id);
}

TRefPtr<TReportTemplate> TReportStore::GetReportTemplate(int index) const {
  return RecordAt(m_reportTemplates, index);
}

void TReportStore::RemoveReportTemplate(uint32_t id) {
  const int index = IndexOfId(m_reportTemplates, id);
  if (index >= 0) m_reportTemplates.RemoveAt(index);
}

TRefPtr<TReportTemplate> TReportStore::GetDefaultReportTemplate() const {
  if (TRefPtr<TReportTemplate> found = FindReportTemplate(GetDefaultReportTemplateId())) {
    return found;
  }
  return GetReportTemplate(0);
}

bool TReportStore::GetReportColors(const TReportTemplate& reportTemplate,
                                   TReportColorScheme& colors) {
  if (reportTemplate.GetSchemeId() == TReportColorScheme::kOwnScheme) {
    colors = reportTemplate.GetScheme();
    return true;
  }
  return TReportColorScheme::BuiltIn(reportTemplate.GetSchemeId(), colors);
}

const TReportColorScheme* TReportStore::FindReportColorScheme(uint32_t id) {
  static const std::array<TReportColorScheme, 3> kSchemes = [] {
    std::array<TReportColorScheme, 3> schemes;
    for (uint32_t n = 0; n < schemes.size(); ++n) {
      TReportColorScheme::BuiltIn(TReportColorScheme::kFirstBuiltIn + n, schemes[n]);
    }
    return schemes;
  }();
  for (const TReportColorScheme& scheme : kSchemes) {
    if (scheme.GetId() == id) return &scheme;
  }
  return nullptr;
}

void TReportStore::SaveReports(TDataFile& file) const {
  for (const TRefPtr<TReportTemplate>& reportTemplate : m_reportTemplates) {
    reportTemplate->Save(file);
  }
  for (const TRefPtr<TReport>& report : m_reports) report->Save(file);
}

}  // namespace ov
