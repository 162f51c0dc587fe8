#include "core/TCorePageContext.h"

#include "core/TReportRun.h"
#include "core/TReportRunSettings.h"
#include "core/TReportRuns.h"
#include "core/TTavrixCore.h"

namespace ov {

// The one place that knows where each value the page modules read is kept.

// ---- The model ----

TListLocks::TSet& TCorePageContext::GetListLocks() { return m_core.GetListLocks(); }
TModel& TCorePageContext::GetModel() { return m_core.GetModel(); }
TProgramSettings& TCorePageContext::GetProgramSettings() { return m_core.GetProgramSettings(); }

// ---- The other parts' operations ----

IAgentContext& TCorePageContext::GetAgentContext() { return m_core; }

bool TCorePageContext::ImportObjects(const char* text, bool allOrNothing, TString& result) {
  return m_core.GetObjectImport().ImportObjects(text, allOrNothing, result);
}
bool TCorePageContext::IsAutoScanRunning() const { return m_core.GetAutoScan().IsRunning(); }
bool TCorePageContext::CancelAutoScan() { return m_core.GetAutoScan().Cancel(); }
bool TCorePageContext::StartAutoScan(const TString& prefix, uint32_t networkId,
                                     const TString& kinds, int32_t firstHost, int32_t lastHost,
                                     TString& error) {
  return m_core.GetAutoScan().Start(prefix, networkId, kinds, firstHost, lastHost, error);
}
float TCorePageContext::GetAutoScanProgress() const { return m_core.GetAutoScan().GetProgress(); }
TString TCorePageContext::GetAutoScanTarget() const { return m_core.GetAutoScan().GetTarget(); }
TString TCorePageContext::GetAutoScanLog() const { return m_core.GetAutoScan().GetLog(); }
bool TCorePageContext::AcknowledgeAlarm(uint32_t objectId, uint32_t agentId,
                                        const TString& userName, const TString& message,
                                        uint32_t channels, TString& error) {
  return m_core.GetAlarmRoad().AcknowledgeAlarm(objectId, agentId, userName, message, channels,
                                                error);
}
TString TCorePageContext::BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName) {
  return m_core.GetAlarmRoad().BuildAcknowledgeText(agent, userName);
}
void TCorePageContext::GenerateReport(uint32_t reportId, const TReportRunSettings& settings) {
  m_core.GetReportRuns().GenerateReport(reportId, settings);
}
bool TCorePageContext::GetReportRunStatus(const TString& name, uint32_t& progress,
                                          bool& exportData) {
  // The flags and the progress are atomics: the run list's own lock is all it takes.
  uint32_t status = 0;
  const TRefPtr<TReportRun> run = m_core.GetReportRuns().GetRunList().Find(name, status);
  if (!run) return false;
  progress = status;
  exportData = run->IsExport();
  return true;
}
bool TCorePageContext::CancelReportRun(const TString& name) {
  return m_core.GetReportRuns().CancelReportRun(name);
}

// ---- Settings and the log ----

bool TCorePageContext::SaveSettings(bool now) { return m_core.SaveSettings(now); }
const TInitSettings& TCorePageContext::GetInitSettings() const { return m_core.GetInitSettings(); }
const TPtrArray<uint32_t>& TCorePageContext::GetComPorts() const { return m_core.GetComPorts(); }
TLogFanOut& TCorePageContext::GetLog() { return m_core.GetSystemLog().GetLog(); }
TTavrixLogODBC* TCorePageContext::GetOdbcLog() { return m_core.GetSystemLog().GetOdbcLog(); }
TTavrixSyslogClient* TCorePageContext::GetSyslogClient() { return m_core.GetSystemLog().GetSyslogClient(); }
bool TCorePageContext::PrepareEventLog() { return m_core.GetSystemLog().PrepareEventLog(); }
bool TCorePageContext::PrepareOdbcLog() { return m_core.GetSystemLog().PrepareOdbcLog(); }
void TCorePageContext::UpdateSyslogServer() { m_core.GetSystemLog().UpdateSyslogServer(); }
void TCorePageContext::UpdateXmlServer() { m_core.UpdateXmlServer(); }
void TCorePageContext::GetLogEntries(TXmlSystemLog::TEntryList& list, uint32_t operatorId,
                                     int32_t kind) {
  m_core.GetSystemLog().GetLogEntries(list, operatorId, kind);
}

// ---- Clock and state ----

const platform::Clock& TCorePageContext::GetClock() const { return m_core.GetClock(); }
int64_t TCorePageContext::NowSeconds() const { return m_core.NowSeconds(); }
int64_t TCorePageContext::GetStartTime() const { return m_core.GetStartTime(); }
bool TCorePageContext::IsRunning() const { return m_core.IsRunning(); }
bool TCorePageContext::IsTestingDisabled() const { return m_core.IsTestingDisabled(); }
bool TCorePageContext::AreActionsDisabled() const { return m_core.AreActionsDisabled(); }
bool TCorePageContext::IsStatisticsDisabled() const { return m_core.IsStatisticsDisabled(); }

// ---- The other parts ----

IObjectModule* TCorePageContext::GetObjectModule() const { return m_core.GetObjectModule(); }
IOperatorModule* TCorePageContext::GetOperatorModule() const { return m_core.GetOperatorModule(); }
ISettingsModule* TCorePageContext::GetSettingsModule() const { return m_core.GetSettingsModule(); }
IReportModule* TCorePageContext::GetReportModule() const { return m_core.GetReportModule(); }
ITipList* TCorePageContext::GetTipList() const { return m_core.GetTipList(); }
IHttpServer* TCorePageContext::GetWebServer() const {
  return m_core.GetWebServerSlot().GetServer();
}
IScheduler* TCorePageContext::GetScheduler() const { return m_core.GetScheduler(); }

}  // namespace ov
