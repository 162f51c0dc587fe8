#include "core/TCoreActionContext.h"

#include <utility>

#include "core/ActionJobQueue.h"
#include "core/ITelnetSession.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TReportRunSettings.h"
#include "core/TTavrixCore.h"
#include "core/TTestRoad.h"
#include "model/TActionJob.h"

namespace ov {

// The one place that knows where each value the action library reads is kept.

void TCoreActionContext::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  m_core.LogSystemMessage(text, operatorGroupId);
}

void TCoreActionContext::QueueActionJob(std::unique_ptr<TActionJob> job) {
  HandToActionThread(m_core.GetActionThread(), std::move(job),
                     [this](const TString& line) { m_core.LogSystemMessage(line, 0); });
}

IActionJobBuilder* TCoreActionContext::GetActionJobBuilder() {
  return m_core.GetFactory().GetActionJobBuilder();
}

// ---- Settings ----

const TProgramSettings& TCoreActionContext::GetProgramSettings() const {
  return m_core.GetProgramSettings();
}
const TInitSettings& TCoreActionContext::GetInitSettings() const {
  return m_core.GetInitSettings();
}
TString TCoreActionContext::MakeRootPath(const char* name) const {
  return m_core.MakeRootPath(name);
}
const char* TCoreActionContext::GetLanguageString(uint32_t number) const {
  return m_core.GetLanguageString(number);
}

// ---- Clock, threads, services ----

const platform::Clock& TCoreActionContext::GetClock() const { return m_core.GetClock(); }
bool TCoreActionContext::IsRunning() const { return m_core.IsRunning(); }
TThreadRegistry::TTicket TCoreActionContext::RegisterThread() { return m_core.RegisterThread(); }
std::unique_ptr<ITelnetSession> TCoreActionContext::CreateTelnetSession() {
  return m_core.CreateTelnetSession();
}

// ---- The scheduler's model ----

TListLocks::TSet& TCoreActionContext::GetListLocks() { return m_core.GetListLocks(); }
const TOperator* TCoreActionContext::FindOperator(uint32_t id) const {
  return m_core.GetModel().GetOperatorStore().FindOperator(id);
}
const TOperatorGroup* TCoreActionContext::FindOperatorGroup(uint32_t id) const {
  return m_core.GetModel().GetOperatorStore().FindOperatorGroup(id);
}
void TCoreActionContext::GetObjectIds(TPtrArray<uint32_t>& ids) const {
  m_core.GetModel().GetObjectStore().GetObjectIds(ids);
}
void TCoreActionContext::GetOperatorIds(TPtrArray<uint32_t>& ids) const {
  m_core.GetModel().GetOperatorStore().GetOperatorIds(ids);
}
void TCoreActionContext::GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const {
  m_core.GetModel().GetOperatorStore().GetOperatorGroupIds(ids);
}
bool TCoreActionContext::TriggerAgentTest(uint32_t objectId, uint32_t agentId) {
  return m_core.GetTestRoad().TriggerAgentTest(objectId, agentId);
}
bool TCoreActionContext::StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) {
  return m_core.GetReportRuns().StartUptimeRefresh(periodStart, periodEnd);
}
bool TCoreActionContext::IsReportRunning(const TString& requester) const {
  return static_cast<bool>(m_core.GetReportRuns().GetRunList().Find(requester));
}
void TCoreActionContext::GenerateReport(uint32_t reportId, const TReportRunSettings& settings) {
  m_core.GetReportRuns().GenerateReport(reportId, settings);
}

}  // namespace ov
