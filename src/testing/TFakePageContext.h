// TFakePageContext: a page context without a manager, for tests of the page modules. It owns
// a real model over its own list-lock set and its fake agent context, so the modules' guards
// keep the one lock order and the operations over several lists really run; the manager's
// other operations only record a line (and answer what the test set), and the settings marks
// and writes are counted. Safe to call from any thread; set it up before
// the module under test uses it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/IPageContext.h"
#include "core/TInitSettings.h"
#include "core/TLogFanOut.h"
#include "core/TModel.h"
#include "core/TProgramSettings.h"
#include "platform/Clock.h"
#include "platform/Semaphore.h"
#include "testing/TFakeAgentContext.h"

namespace ov {

class TFakePageContext : public IPageContext {
 public:
  // `logDirectory`: where the log fan-out would write (nothing is written unless a test logs).
  explicit TFakePageContext(const TString& logDirectory = TString());
  // Parts the objects from their agents, which hold each other, as the manager's shutdown does.
  ~TFakePageContext() override { m_model.GetObjectStore().ReleaseObjects(); }

  // Not owned; the real clock until set.
  void SetClock(const platform::Clock& clock) { m_clock = &clock; }
  void SetInitSettings(const TInitSettings& settings) { m_settings = settings; }
  void SetRunning(bool running) { m_running.store(running); }
  void SetStartTime(int64_t seconds) { m_startTime.store(seconds); }
  TFakeAgentContext& GetFakeAgentContext() { return m_agentContext; }

  // An operator group of the members (ids from the process-wide counter); its id.
  uint32_t AddOperatorGroup(const char* name, std::initializer_list<uint32_t> members);

  // The manager operations called, oldest first ("CancelAutoScan").
  std::vector<std::string> GetLogLines() const;
  // How often the settings were marked as changed (SaveSettings(false), also the operator
  // store's own marks) and asked to be written (SaveSettings(true)).
  int GetSettingsMarks() const { return m_settingsMarks.load(); }
  int GetSettingsWrites() const { return m_settingsWrites.load(); }

  TListLocks::TSet& GetListLocks() override { return m_listLocks; }
  TModel& GetModel() override { return m_model; }
  TProgramSettings& GetProgramSettings() override { return m_programSettings; }
  IAgentContext& GetAgentContext() override { return m_agentContext; }
  bool ImportObjects(const char* text, bool allOrNothing, TString& result) override;
  bool IsAutoScanRunning() const override { return false; }
  bool CancelAutoScan() override;
  bool StartAutoScan(const TString&, uint32_t, const TString&, int32_t, int32_t,
                     TString& error) override {
    error = "No scan in this context";
    return false;
  }
  float GetAutoScanProgress() const override { return 0; }
  TString GetAutoScanTarget() const override { return {}; }
  TString GetAutoScanLog() const override { return {}; }
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                        const TString& message, uint32_t channels, TString& error) override;
  TString BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName) override;
  // No report thread here: a start is only recorded ("GenerateReport <id> <requester>"), and
  // no run is ever found.
  void GenerateReport(uint32_t reportId, const TReportRunSettings& settings) override;
  bool GetReportRunStatus(const TString&, uint32_t&, bool&) override { return false; }
  bool CancelReportRun(const TString& name) override;
  bool SaveSettings(bool now) override;
  const TInitSettings& GetInitSettings() const override { return m_settings; }
  const TPtrArray<uint32_t>& GetComPorts() const override { return m_comPorts; }
  TLogFanOut& GetLog() override { return m_log; }
  TTavrixLogODBC* GetOdbcLog() override { return nullptr; }
  TTavrixSyslogClient* GetSyslogClient() override { return nullptr; }
  bool PrepareEventLog() override { return true; }
  bool PrepareOdbcLog() override { return true; }
  void UpdateSyslogServer() override;
  void UpdateXmlServer() override;
  void GetLogEntries(TXmlSystemLog::TEntryList&, uint32_t, int32_t) override {}
  const platform::Clock& GetClock() const override { return *m_clock; }
  int64_t NowSeconds() const override;
  int64_t GetStartTime() const override { return m_startTime.load(); }
  bool IsRunning() const override { return m_running.load(); }
  bool IsTestingDisabled() const override { return false; }
  bool AreActionsDisabled() const override { return false; }
  bool IsStatisticsDisabled() const override { return false; }
  IObjectModule* GetObjectModule() const override { return nullptr; }
  IOperatorModule* GetOperatorModule() const override { return nullptr; }
  ISettingsModule* GetSettingsModule() const override { return nullptr; }
  IReportModule* GetReportModule() const override { return nullptr; }
  ITipList* GetTipList() const override { return nullptr; }
  IHttpServer* GetWebServer() const override { return nullptr; }
  IScheduler* GetScheduler() const override { return nullptr; }

 private:
  void Record(std::string line);

  const platform::Clock* m_clock = &platform::Clock::Real();
  TInitSettings m_settings;
  std::atomic<bool> m_running{true};
  std::atomic<int64_t> m_startTime{0};
  std::atomic<int> m_settingsMarks{0};
  std::atomic<int> m_settingsWrites{0};
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_listLocks{m_logSemaphore};
  TFakeAgentContext m_agentContext;
  // The operator store's own changes count as marks.
  TModel m_model{m_listLocks, m_agentContext, [this] { ++m_settingsMarks; }};
  TProgramSettings m_programSettings;
  TPtrArray<uint32_t> m_comPorts;
  TLogFanOut m_log;
  mutable std::mutex m_mutex;  // m_lines
  std::vector<std::string> m_lines;
};

}  // namespace ov
