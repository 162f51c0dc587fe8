// TReportRuns: the report runs (one report thread per run, at most one run per requester name)
// and the refresh of the agents' uptime statistics on a worker thread. Owned by the manager
// (TTavrixCore::GetReportRuns); thread-safe. The model is read through the manager: FindReport,
// FindObject, GetObjectCount and GetObject under the list locks of the manager's one set.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/TListLocks.h"
#include "core/TReportRunList.h"
#include "core/TReportRunSettings.h"
#include "core/TThreadRegistry.h"

namespace ov {

class TCoreFactory;
class TTavrixCore;

class TReportRuns {
 public:
  // REQUIRES: core, factory, locks and threads outlive this object.
  TReportRuns(TTavrixCore& core, TCoreFactory& factory, TListLocks::TSet& locks,
              TThreadRegistry& threads);
  TReportRuns(const TReportRuns&) = delete;
  TReportRuns& operator=(const TReportRuns&) = delete;

  // Starts a report run: registers it under the requester's name (also the scheduler's
  // "$$tavrix") in the same step that checks for one, labels the inputs of a private copy of
  // the report from the live model and starts a report thread with it. Does nothing when a run
  // of that name is registered or no report thread can be made. The report time is now when
  // absent. REQUIRES: the caller holds no list lock but the scheduler lock.
  void GenerateReport(uint32_t reportId, const TReportRunSettings& settings,
                      std::optional<int64_t> reportTime = std::nullopt);
  // Clears the running flag of the run of that name; false when there is none.
  bool CancelReportRun(const TString& name);
  // The runs in progress; a report thread removes its own when it ends.
  TReportRunList& GetRunList() { return m_runs; }
  // The page templates of report runs: an operator's run, and the others.
  static constexpr const char* kOperatorReportTemplate = "report_interndata.itp";
  static constexpr const char* kFinishedReportTemplate = "report_finished.xsi";

  // Starts a worker thread that refreshes the uptime statistics of every agent for the period
  // (seconds since 1970); false when it cannot be started.
  bool StartUptimeRefresh(int64_t periodStart, int64_t periodEnd);
  // The worker's body, on the calling thread: zeroes the summaries of the agents of active
  // objects, reads the status samples of the active ones and stores each computed summary
  // that has a share. Failures are logged. REQUIRES: the caller holds no list lock.
  void RefreshUptimeStatistics(int64_t periodStart, int64_t periodEnd);
  // Refreshes the uptime statistics of the agents of active objects for the period; the
  // number of agents that got figures (RefreshUptimeStatistics, then a count). REQUIRES: the
  // caller holds no list lock.
  int UpdateAgentUptime(int64_t periodStart, int64_t periodEnd);

 private:
  TTavrixCore& m_core;
  TCoreFactory& m_factory;
  TListLocks::TSet& m_listLocks;
  TThreadRegistry& m_threads;
  TReportRunList m_runs;
  std::atomic<uint32_t> m_runCount{0};
};

}  // namespace ov
