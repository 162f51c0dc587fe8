// The manager's report runs: starting one on a report thread, cancelling it, and the built-in
// colour schemes of report graphs.
#include <array>
#include <exception>

#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"

namespace ov {

namespace {

// Gives every input of the report copy its label from the live model: "object - agent -
// parameter" when the agent has a named statistics parameter of the input's type, else
// "object - agent". Inputs whose object, agent or locks are not had keep their labels.
// REQUIRES: the objects lock is held.
void LabelInputs(TTavrixCore& core, TReport& report) {
  for (int n = 0; n < report.GetGraphCount(); ++n) {
    TRefPtr<TReportGraph> graph = report.GetGraph(n);
    for (int i = 0; i < graph->GetInputCount(); ++i) {
      TRefPtr<TReportInput> input = graph->GetInput(i);
      TTavrixObject* object = core.GetObjectStore().FindObject(input->GetObjectId());
      if (object == nullptr) continue;
      TReadGuard own(object->GetLock());
      if (!own.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      TRefPtr<TTavrixPlugin> agent = object->FindAgent(input->GetAgentId());
      if (!agent) continue;
      // The agent's name and parameters change under its own lock (its form, its tests).
      TReadGuard agentLock(agent->GetLock());
      if (!agentLock.Lock(TTavrixCore::kLockTimeoutMs)) continue;
      const uint16_t type = input->GetInputType();
      const TStatisticsParameter* parameter =
          type <= 0xFF ? agent->FindStatisticsParameter(static_cast<uint8_t>(type)) : nullptr;
      if (parameter != nullptr && !parameter->GetName().IsEmpty()) {
        input->SetName(TString::Formatted("%s - %s - %s", object->GetName().CStr(),
                                          agent->GetName().CStr(),
                                          parameter->GetName().CStr()));
      } else {
        input->SetName(TString::Formatted("%s - %s", object->GetName().CStr(),
                                          agent->GetName().CStr()));
      }
    }
  }
}

}  // namespace

void TTavrixCore::GenerateReport(uint32_t reportId, const TReportRunSettings& settings,
                                 std::optional<int64_t> reportTime) {
  // Checked and registered in one step: a second request of the same requester finds this run
  // even while the first one is still being prepared.
  TRefPtr<TReportRun> run = m_reportRuns.Add(settings.requester, 0);
  if (!run) return;
  bool started = false;
  try {
    TThreadRegistry::TTicket ticket = RegisterThread();
    std::unique_ptr<IReportThread> thread;
    if (ticket) thread = m_factory.CreateReportThread(*this);
    if (thread) {
      TReportRunSettings runSettings = settings;
      TString trimmed = settings.requester;
      trimmed.Trim();
      const bool byOperator =
          !trimmed.IsEmpty() && trimmed != TReportRunSettings::kSystemRequester;
      {
        // The scheduler's runs start on the tick thread, which the shutdown ends only after
        // it deleted the web server.
        std::lock_guard<std::mutex> hold(m_webServerMutex);
        TString text;
        if (m_webServer &&
            m_webServer->GetTemplateText(
                byOperator ? kOperatorReportTemplate : kFinishedReportTemplate, text)) {
          runSettings.templateText = text;
        }
      }
      thread->SetSettings(runSettings);

      TRefPtr<TReport> copy;
      {
        TListLocks reports(m_listLocks, {{TListLocks::kReports, TListLocks::kRead}});
        reports.Lock(TReadWriteLock::kInfinite);
        if (TRefPtr<TReport> report = FindReport(reportId)) copy = report->Clone(true);
      }
      if (copy) {
        TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
        if (objects.Lock(kLockTimeoutMs)) LabelInputs(*this, *copy);
      }
      thread->SetReport(copy, reportTime ? *reportTime : NowSeconds());

      run->SetId(++m_reportRunCount);
      run->SetExport(settings.exportData);
      thread->SetRun(run);
      thread->SetTicket(std::move(ticket));
      thread->SetAutoDelete(true);
      if (thread->Start() == 0) {
        (void)thread.release();  // deletes itself when it ends
        started = true;
      }
    }
  } catch (const std::exception&) {
    // The suspended thread went with its unique_ptr; the run is taken back below.
  }
  if (!started) m_reportRuns.Remove(*run);
}

bool TTavrixCore::CancelReportRun(const TString& name) {
  TRefPtr<TReportRun> run = m_reportRuns.Find(name);
  if (!run) return false;
  run->Cancel();
  return true;
}

const TReportColorScheme* TTavrixCore::FindReportColorScheme(uint32_t id) {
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

}  // namespace ov
