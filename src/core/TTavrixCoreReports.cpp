// The manager's report and report-template operations and the report-template repair.
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/RecordList.h"
#include "foundation/TIdCounter.h"

namespace ov {

bool TTavrixCore::AddReport(const TRefPtr<TReport>& report, bool assignNewId) {
  if (!report) return false;
  if (assignNewId) report->SetId(GetIdCounter().NextId());
  m_reports.Add(report);
  return true;
}

TRefPtr<TReport> TTavrixCore::FindReport(uint32_t id) const { return FindById(m_reports, id); }

TRefPtr<TReport> TTavrixCore::GetReport(int index) const { return RecordAt(m_reports, index); }

void TTavrixCore::DeleteReport(uint32_t id) {
  const int index = IndexOfId(m_reports, id);
  if (index >= 0) m_reports.RemoveAt(index);
}

void TTavrixCore::GetReportsUsingAgent(uint32_t agentId,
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

void TTavrixCore::RemoveAgentFromReports(uint32_t agentId) {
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

bool TTavrixCore::AddReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate) {
  if (!reportTemplate) return false;
  reportTemplate->SetId(GetIdCounter().NextId());
  if (m_reportTemplates.GetCount() == 0) SetDefaultReportTemplateId(reportTemplate->GetId());
  m_reportTemplates.Add(reportTemplate);
  return true;
}

void TTavrixCore::AddLoadedReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate) {
  if (reportTemplate) m_reportTemplates.Add(reportTemplate);
}

TRefPtr<TReportTemplate> TTavrixCore::FindReportTemplate(uint32_t id) const {
  return FindById(m_reportTemplates, id);
}

TRefPtr<TReportTemplate> TTavrixCore::GetReportTemplate(int index) const {
  return RecordAt(m_reportTemplates, index);
}

TRefPtr<TReportTemplate> TTavrixCore::GetDefaultReportTemplate() const {
  if (TRefPtr<TReportTemplate> found = FindReportTemplate(GetDefaultReportTemplateId())) {
    return found;
  }
  return GetReportTemplate(0);
}

void TTavrixCore::DeleteReportTemplate(uint32_t id) {
  const int index = IndexOfId(m_reportTemplates, id);
  if (index >= 0) m_reportTemplates.RemoveAt(index);
  ValidateReportTemplates();
}

bool TTavrixCore::GetReportColors(const TReportTemplate& reportTemplate,
                                  TReportColorScheme& colors) {
  if (reportTemplate.GetSchemeId() == TReportColorScheme::kOwnScheme) {
    colors = reportTemplate.GetScheme();
    return true;
  }
  return TReportColorScheme::BuiltIn(reportTemplate.GetSchemeId(), colors);
}

void TTavrixCore::ValidateReportTemplates() {
  if (m_reportTemplates.GetCount() == 0) {
    TRefPtr<TReportTemplate> reportTemplate = MakeRef<TReportTemplate>();
    reportTemplate->SetName("Default template");
    reportTemplate->SetDescription("Default report template");
    reportTemplate->SetHeader("OVT Network Monitor report");
    reportTemplate->SetSchemeId(3);
    AddReportTemplate(reportTemplate);
  }
  TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return;
  // When the default template itself is gone (deleted while others remain), a report moved to
  // its id would still name no template; the first one stands in for it.
  const uint32_t defaultId = GetDefaultReportTemplate()->GetId();
  for (const TRefPtr<TReport>& report : m_reports) {
    if (report->GetTemplateId() == 0 || !FindReportTemplate(report->GetTemplateId())) {
      report->SetTemplateId(defaultId);
    }
    // Inputs follow their agent when it moved to another object.
    for (int n = 0; n < report->GetGraphCount(); ++n) {
      TRefPtr<TReportGraph> graph = report->GetGraph(n);
      for (int i = 0; i < graph->GetInputCount(); ++i) {
        TRefPtr<TReportInput> input = graph->GetInput(i);
        TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(input->GetAgentId());
        if (!agent) continue;
        if (const TRefPtr<TTavrixObject> object = OwningObject(*agent)) {
          input->SetObjectId(object->GetId());
        }
      }
    }
  }
}

}  // namespace ov
