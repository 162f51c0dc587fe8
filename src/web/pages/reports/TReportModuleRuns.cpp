// The report module's runs: starting an operator's run (a view or an extraction), reading and
// cancelling it through the manager's run list, and queuing a mailed run for the scheduler.
// The run list has its own lock and its runs' flags are atomics, so only the report look-up
// and the queue take a list lock.
#include <cstdint>

#include "core/IPageContext.h"
#include "core/IScheduler.h"
#include "core/TModel.h"
#include "core/TReportStore.h"
#include "web/ModuleLocks.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {

bool TReportModule::RunReport(uint32_t reportId, const TReportRunSettings& settings,
                              TString& error) {
  {
    TListLocks guard(m_context.GetListLocks(), {{TListLocks::kReports, TListLocks::kRead}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    if (!reportfields::FindReportOrFail(m_context.GetModel().GetReportStore(), reportId, error)) {
      return false;
    }
  }
  // Starts nothing while a run of the requester's name goes on: the status page then shows
  // that one.
  m_context.GenerateReport(reportId, settings);
  return true;
}

bool TReportModule::GetReportRunStatus(const TString& name, uint32_t& progress,
                                       bool& exportData) {
  return m_context.GetReportRunStatus(name, progress, exportData);
}

bool TReportModule::CancelReportRun(const TString& name) {
  return m_context.CancelReportRun(name);
}

bool TReportModule::QueueReportMail(uint32_t reportId, TPtrArray<TString> addresses,
                                    TString& error) {
  RemoveDuplicateStrings(addresses);
  // Recipients without any address: nothing to send, and no message either.
  if (addresses.GetCount() == 0) return true;
  IScheduler* scheduler = m_context.GetScheduler();
  if (scheduler == nullptr) {
    error = "The scheduler is not available";
    return false;
  }
  // The writer's side: a scheduler pass, which takes it too, never sees a half-added run.
  TListLocks guard(m_context.GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  scheduler->QueueReportRun(reportId, addresses, TString(), TString(), TString(), TString(), 21);
  return true;
}

}  // namespace ov
