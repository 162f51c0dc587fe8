#include "statistics/CReportThread.h"

#include <exception>

#include "core/IStatisticsContext.h"
#include "core/TReportRunList.h"

namespace ov {

CReportThread::CReportThread(IStatisticsContext& context, TSteps steps)
    : IReportThread("report thread"), m_context(context), m_steps(std::move(steps)) {}

CReportThread::~CReportThread() {
  // A thread that was started and is not the one deleting itself ends before its members go.
  if (!IsCallingThread()) Join();
}

void CReportThread::SetSettings(const TReportRunSettings& settings) { m_settings = settings; }

void CReportThread::SetReport(const TRefPtr<TReport>& report, int64_t reportTime) {
  m_report = report;
  m_reportTime = reportTime;
}

void CReportThread::SetRun(const TRefPtr<TReportRun>& run) {
  m_run = run;
  m_progress.run = run;
}

void CReportThread::AddUsers(const TPtrArray<TString>& users) {
  for (const TString& user : users) m_settings.users.Add(user);
}

bool CReportThread::IsNamedRun() const {
  TString name = m_settings.requester;
  name.Trim();
  return !name.IsEmpty() && name != TReportRunSettings::kSystemRequester;
}

bool CReportThread::IsRunning() const { return !m_run || m_run->IsRunning(); }

int CReportThread::ReadStatistics(const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests,
                                  const IStatisticsDatabase::TRangeBlockCollector& collector) {
  IStatisticsDatabase* database = m_context.GetStatisticsDatabase();
  if (database == nullptr) return IStatisticsDatabase::kReadFailed;
  return database->ReadRange(requests, collector, &m_progress);
}

TRefPtr<TReportAvailability> CReportThread::GetAvailability(uint32_t agentId) {
  if (TRefPtr<TReportAvailability> found = FindAvailability(agentId)) return found;
  TRefPtr<TReportAvailability> made = MakeRef<TReportAvailability>(agentId);
  m_availability.Add(made);
  return made;
}

TRefPtr<TReportAvailability> CReportThread::FindAvailability(uint32_t agentId) const {
  for (const TRefPtr<TReportAvailability>& record : m_availability) {
    if (record->GetAgentId() == agentId) return record;
  }
  return nullptr;
}

bool CReportThread::OnAvailabilityData(const IStatisticsDatabase::TRangeBlock& block) {
  if (block.request == nullptr) return true;
  for (int i = 0; i < block.count; ++i) {
    for (const TRefPtr<TReportAvailability>& record : m_availability) {
      if (record->GetAgentId() == block.request->agentId) record->AddSample(block.samples[i]);
    }
  }
  return true;
}

int CReportThread::ReadAvailability(
    const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests) {
  return ReadStatistics(requests, [this](const IStatisticsDatabase::TRangeBlock& block) {
    (void)OnAvailabilityData(block);
  });
}

int CReportThread::BuildReport() {
  // The report was deleted before the run started, or the run was cancelled before its build.
  if (!m_report || !IsRunning()) return kBuildFailed;
  return m_steps.build ? m_steps.build(*this) : Build();
}

void CReportThread::BeginExport() {
  if (m_steps.beginExport) {
    m_steps.beginExport(*this);
  } else {
    RealBeginExport();
  }
}

void CReportThread::EndExport() {
  if (m_steps.endExport) {
    m_steps.endExport(*this);
  } else {
    RealEndExport();
  }
}

void CReportThread::PostponeLockedRun() {
  const TString name = m_report ? m_report->GetName() : TString();
  // Not while the manager stops: its scheduler runs no more checks.
  const bool requeued = m_report && m_settings.requester == TReportRunSettings::kSystemRequester &&
                        m_context.IsRunning() &&
                        m_context.RequeueScheduledReport(m_report->GetId(), m_settings);
  m_context.LogSystemMessage(
      TString::Formatted("Report %s not delivered: the statistical database is locked%s",
                         name.CStr(),
                         requeued ? ", it is made again at the scheduler's next check" : ""),
      0);
}

void CReportThread::Run() {
  try {
    int result = kBuildFailed;
    if (m_settings.exportData) {
      BeginExport();
      result = BuildReport();
      EndExport();
    } else {
      result = BuildReport();
    }
    // Through the manager: it may have deleted the web server while this run went on.
    if (result == kBuildLocked && IsNamedRun()) {
      m_context.AddUserPage(kLockedNotice, kLockedNoticePage, m_settings.requester,
                         kLockedNoticeTitle);
    } else if (result == kBuildLocked) {
      PostponeLockedRun();
    }
  } catch (...) {
    m_context.LogSystemMessage(kUnhandledErrorText, 0);
  }
  // The requester may start the next run from here on.
  if (m_run) {
    m_context.GetReportRuns().Remove(*m_run);
  } else {
    m_context.GetReportRuns().Remove(m_settings.requester);
  }
}

}  // namespace ov
