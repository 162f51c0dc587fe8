// CReportThread: carries out one report run on a thread of its own. The manager's
// GenerateReport makes it suspended through the core factory, fills it, starts it, and the
// thread deletes itself when its run has ended. Everything but the run record (shared with the
// report pages, atomic) is used on the thread only once it has started.
#pragma once

#include <cstdint>
#include <functional>

#include "core/IReportThread.h"
#include "core/IStatisticsDatabase.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TReportAvailability.h"

namespace ov {

class TTavrixCore;

class CReportThread : public IReportThread {
 public:
  // Results of BuildReport.
  static constexpr int kBuildFailed = -1;  // failed (cause logged) or cancelled
  static constexpr int kBuildDone = 0;
  static constexpr int kBuildLocked = 1;  // the statistics database stayed locked
  // The notice an operator's own run leaves when the statistics database stayed locked.
  static constexpr const char* kLockedNotice = "Statistical database is locked, try again later";
  static constexpr const char* kLockedNoticePage = "index.xsi";
  static constexpr const char* kLockedNoticeTitle = "Tavrix";
  static constexpr const char* kUnhandledErrorText = "Unhandled error while creating report";

  // The build and the export's two ends, as the report build and delivery carry them out. A
  // step left empty does nothing (the build then gives kBuildDone).
  struct TSteps {
    std::function<int(CReportThread&)> build;
    std::function<void(CReportThread&)> beginExport;
    std::function<void(CReportThread&)> endExport;
  };

  explicit CReportThread(TTavrixCore& core, TSteps steps = TSteps());
  ~CReportThread() override;

  void SetSettings(const TReportRunSettings& settings) override;
  void SetReport(const TRefPtr<TReport>& report, int64_t reportTime) override;
  void SetRun(const TRefPtr<TReportRun>& run) override;
  // Appends a copy of every user, in order, to the run's users.
  void AddUsers(const TPtrArray<TString>& users);

  const TReportRunSettings& GetSettings() const { return m_settings; }
  const TRefPtr<TReport>& GetReport() const { return m_report; }
  int64_t GetReportTime() const { return m_reportTime; }
  TTavrixCore& GetCore() { return m_core; }
  // An operator's own run: a requester that is neither empty nor the scheduler's.
  bool IsNamedRun() const;
  // False once the run was cancelled (by its operator, or because the manager stops).
  bool IsRunning() const;

  // The build's statistics reads: ReadRange with this run's progress, so the run's percent
  // follows the requests done out of SetRequestTotal and the read stops at a cancel.
  // IStatisticsDatabase::kReadFailed without a statistics database.
  void SetRequestTotal(int total) { m_progress.total = total; }
  const IStatisticsDatabase::TRangeProgress& GetProgress() const { return m_progress; }
  int ReadStatistics(const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests,
                     const IStatisticsDatabase::TRangeBlockCollector& collector);

  // The availability records, one per agent: the one of that agent, made (empty) when there
  // is none yet.
  TRefPtr<TReportAvailability> GetAvailability(uint32_t agentId);
  // The record of that agent, or null.
  TRefPtr<TReportAvailability> FindAvailability(uint32_t agentId) const;
  int GetAvailabilityCount() const { return m_availability.GetCount(); }
  // Collector of the availability reads: the block's samples, in order, go to every record of
  // the block's agent. Always true (the read goes on).
  bool OnAvailabilityData(const IStatisticsDatabase::TRangeBlock& block);
  // Reads the requests' samples into the availability records (ReadStatistics).
  int ReadAvailability(const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests);

  // -1 at once without a report or after a cancel; otherwise the build step's result.
  int BuildReport();
  void BeginExport();
  void EndExport();

 protected:
  // Export begin, build and export end for an export run, the build alone otherwise; the
  // locked notice; then the run leaves the manager's run list, whatever happened.
  void Run() override;

 private:
  TTavrixCore& m_core;
  const TSteps m_steps;
  TReportRunSettings m_settings;
  TRefPtr<TReport> m_report;
  int64_t m_reportTime = 0;
  TRefPtr<TReportRun> m_run;
  IStatisticsDatabase::TRangeProgress m_progress;
  TPtrArray<TRefPtr<TReportAvailability>> m_availability;
};

}  // namespace ov
