// The model's report-template delete and repair (reports and templates are TReportStore's).
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"

namespace ov {

void TModel::DeleteReportTemplate(uint32_t id) {
  m_reportStore.RemoveReportTemplate(id);
  ValidateReportTemplates();
}

void TModel::ValidateReportTemplates() {
  if (m_reportStore.GetReportTemplateCount() == 0) {
    TRefPtr<TReportTemplate> reportTemplate = MakeRef<TReportTemplate>();
    reportTemplate->SetName("Default template");
    reportTemplate->SetDescription("Default report template");
    reportTemplate->SetHeader("OVT Network Monitor report");
    reportTemplate->SetSchemeId(3);
    m_reportStore.AddReportTemplate(reportTemplate);
  }
  TListLocks objects(m_locks, {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(kLockTimeoutMs)) return;
  // When the default template itself is gone (deleted while others remain), a report moved to
  // its id would still name no template; the first one stands in for it.
  const uint32_t defaultId = m_reportStore.GetDefaultReportTemplate()->GetId();
  for (int r = 0; r < m_reportStore.GetReportCount(); ++r) {
    const TRefPtr<TReport> report = m_reportStore.GetReport(r);
    if (report->GetTemplateId() == 0 ||
        !m_reportStore.FindReportTemplate(report->GetTemplateId())) {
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
