// TFakeActionContext: an action context without a manager, for executor, builder and scheduler
// tests. It records every log line ("<group>: <text>") and every queued job, and holds the
// settings, the clock, the running flag and the model answers the test sets; the services it
// has no part for (Telnet sessions until a maker is set, job builders until one is set) answer
// null. Safe to call from any thread; set it up before the code under test uses it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/IActionContext.h"
#include "core/ITelnetSession.h"
#include "core/TInitSettings.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TProgramSettings.h"
#include "foundation/TLanguage.h"
#include "foundation/TRefPtr.h"
#include "model/TActionJob.h"
#include "platform/Semaphore.h"

namespace ov {

class TFakeActionContext : public IActionContext {
 public:
  TFakeActionContext() = default;
  TFakeActionContext(const TFakeActionContext&) = delete;
  TFakeActionContext& operator=(const TFakeActionContext&) = delete;

  // ---- What the code under test did ----
  // The system messages as "<group>: <text>", oldest first.
  std::vector<std::string> GetLogLines() const;
  // Takes the queued jobs out, oldest first.
  std::vector<std::unique_ptr<TActionJob>> TakeQueuedJobs();
  // "trigger <object> <agent>", "uptime <start> <end>", "report <id> <requester>", in order.
  std::vector<std::string> GetRequests() const;

  // ---- Settings ----
  // The setting values the code under test reads (the manager's defaults until set).
  TProgramSettings& GetProgramSettings() { return m_programSettings; }
  void SetInitSettings(const TInitSettings& settings) { m_settings = settings; }
  TInitSettings& GetSettings() { return m_settings; }
  // The folder MakeRootPath answers in, with its trailing '/' (the current folder until set).
  void SetRootFolder(const std::string& folder) { m_rootFolder = folder; }

  // ---- Clock, threads, services ----
  // Not owned; the real clock until set.
  void SetClock(const platform::Clock& clock) { m_clock.store(&clock); }
  // What IsRunning answers (true until set), as the manager's running flag.
  void SetRunning(bool running) { m_running.store(running); }
  // Closes the thread registry, as the shutdown does: later tickets are empty.
  void CloseThreads() { m_threads.Close(); }
  // What CreateTelnetSession answers: the maker's session, none until a maker is set.
  void SetTelnetSessionMaker(std::function<std::unique_ptr<ITelnetSession>()> maker) {
    m_telnetSessionMaker = std::move(maker);
  }
  // Not owned; null (the start) means no job builder is built.
  void SetActionJobBuilder(IActionJobBuilder* builder) { m_jobBuilder = builder; }

  // ---- The model the scheduler reaches (set up before the code under test runs) ----
  void AddOperator(const TRefPtr<TOperator>& op) { m_operators.push_back(op); }
  void AddOperatorGroup(const TRefPtr<TOperatorGroup>& group) { m_groups.push_back(group); }
  void AddObjectId(uint32_t id) { m_objectIds.push_back(id); }
  // What TriggerAgentTest and StartUptimeRefresh answer (true until set).
  void SetTriggerResult(bool result) { m_triggerResult.store(result); }
  void SetUptimeRefreshResult(bool result) { m_uptimeResult.store(result); }
  // A report run of that requester counts as running until cleared.
  void SetReportRunning(const TString& requester, bool running);

  // ---- IActionContext ----
  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void QueueActionJob(std::unique_ptr<TActionJob> job) override;
  IActionJobBuilder* GetActionJobBuilder() override { return m_jobBuilder; }
  const TProgramSettings& GetProgramSettings() const override { return m_programSettings; }
  const TInitSettings& GetInitSettings() const override { return m_settings; }
  TString MakeRootPath(const char* name = nullptr) const override {
    return TString(m_rootFolder + (name ? name : ""));
  }
  // No language file: every text is "Resource string not found".
  const char* GetLanguageString(uint32_t number) const override {
    return m_language.GetString(number);
  }
  const platform::Clock& GetClock() const override { return *m_clock.load(); }
  bool IsRunning() const override { return m_running.load(); }
  TThreadRegistry::TTicket RegisterThread() override { return m_threads.Enter(); }
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override {
    return m_telnetSessionMaker ? m_telnetSessionMaker() : nullptr;
  }
  TListLocks::TSet& GetListLocks() override { return m_listLocks; }
  const TOperator* FindOperator(uint32_t id) const override;
  const TOperatorGroup* FindOperatorGroup(uint32_t id) const override;
  void GetObjectIds(TPtrArray<uint32_t>& ids) const override;
  void GetOperatorIds(TPtrArray<uint32_t>& ids) const override;
  void GetOperatorGroupIds(TPtrArray<uint32_t>& ids) const override;
  bool TriggerAgentTest(uint32_t objectId, uint32_t agentId) override;
  bool StartUptimeRefresh(int64_t periodStart, int64_t periodEnd) override;
  bool IsReportRunning(const TString& requester) const override;
  void GenerateReport(uint32_t reportId, const TReportRunSettings& settings) override;

 private:
  void Request(std::string request);

  mutable std::mutex m_mutex;  // m_log, m_jobs, m_requests, m_runningReports
  std::vector<std::string> m_log;
  std::vector<std::unique_ptr<TActionJob>> m_jobs;
  std::vector<std::string> m_requests;
  std::set<std::string> m_runningReports;

  TProgramSettings m_programSettings;
  TInitSettings m_settings;
  std::string m_rootFolder;
  TLanguage m_language;
  std::atomic<const platform::Clock*> m_clock{&platform::Clock::Real()};
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_triggerResult{true};
  std::atomic<bool> m_uptimeResult{true};
  TThreadRegistry m_threads;
  std::function<std::unique_ptr<ITelnetSession>()> m_telnetSessionMaker;
  IActionJobBuilder* m_jobBuilder = nullptr;
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_listLocks{m_logSemaphore};
  std::vector<TRefPtr<TOperator>> m_operators;
  std::vector<TRefPtr<TOperatorGroup>> m_groups;
  std::vector<uint32_t> m_objectIds;
};

}  // namespace ov
