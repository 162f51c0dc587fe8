#include "testing/TFakeActionContext.h"

#include <string>
#include <utility>

#include "core/TReportRunSettings.h"

namespace ov {

std::vector<std::string> TFakeActionContext::GetLogLines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_log;
}

std::vector<std::unique_ptr<TActionJob>> TFakeActionContext::TakeQueuedJobs() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return std::exchange(m_jobs, {});
}

std::vector<std::string> TFakeActionContext::GetRequests() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_requests;
}

void TFakeActionContext::SetReportRunning(const TString& requester, bool running) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (running) {
    m_runningReports.insert(requester.Str());
  } else {
    m_runningReports.erase(requester.Str());
  }
}

void TFakeActionContext::LogSystemMessage(const TString& text, uint32_t operatorGroupId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_log.push_back(std::to_string(operatorGroupId) + ": " + text.Str());
}

void TFakeActionContext::QueueActionJob(std::unique_ptr<TActionJob> job) {
  if (!job) return;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_jobs.push_back(std::move(job));
}

const TOperator* TFakeActionContext::FindOperator(uint32_t id) const {
  for (const TRefPtr<TOperator>& op : m_operators) {
    if (op->GetId() == id) return op.Get();
  }
  return nullptr;
}

const TOperatorGroup* TFakeActionContext::FindOperatorGroup(uint32_t id) const {
  for (const TRefPtr<TOperatorGroup>& group : m_groups) {
    if (group->GetId() == id) return group.Get();
  }
  return nullptr;
}

void TFakeActionContext::GetObjectIds(TPtrArray<uint32_t>& ids) const {
  for (const uint32_t id : m_objectIds) ids.Add(id);
}

void TFakeActionContext::GetOperatorIds(TPtrArray<uint32_t>& ids) const {
  for (const TRefPtr<TOperator>& op : m_operators) ids.Add(op->GetId());
}

void TFakeActionContext::GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const {
  for (const TRefPtr<TOperatorGroup>& group : m_groups) ids.Add(group->GetId());
}

bool TFakeActionContext::TriggerAgentTest(uint32_t objectId, uint32_t agentId) {
  Request("trigger " + std::to_string(objectId) + " " + std::to_string(agentId));
  return m_triggerResult.load();
}

bool TFakeActionContext::StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) {
  Request("uptime " + std::to_string(periodStart) + " " + std::to_string(periodEnd));
  return m_uptimeResult.load();
}

bool TFakeActionContext::IsReportRunning(const TString& requester) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_runningReports.count(requester.Str()) != 0;
}

void TFakeActionContext::GenerateReport(uint32_t reportId, const TReportRunSettings& settings) {
  Request("report " + std::to_string(reportId) + " " + settings.requester.Str());
}

void TFakeActionContext::Request(std::string request) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_requests.push_back(std::move(request));
}

}  // namespace ov
