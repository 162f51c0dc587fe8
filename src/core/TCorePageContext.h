// TCorePageContext: the manager's side of IPageContext, forwarding each call to the manager
// or to the store that keeps the value. Owned by the manager, which hands it to the page
// modules through GetPageContext; as thread-safe as the calls it forwards to.
#pragma once

#include "core/IPageContext.h"

namespace ov {

class TTavrixCore;

class TCorePageContext final : public IPageContext {
 public:
  // Keeps only the reference: the manager may still be under construction.
  explicit TCorePageContext(TTavrixCore& core) : m_core(core) {}
  TCorePageContext(const TCorePageContext&) = delete;
  TCorePageContext& operator=(const TCorePageContext&) = delete;

  TListLocks::TSet& GetListLocks() override;
  TModel& GetModel() override;
  TProgramSettings& GetProgramSettings() override;
  IAgentContext& GetAgentContext() override;
  bool ImportObjects(const char* text, bool allOrNothing, TString& result) override;
  bool IsAutoScanRunning() const override;
  bool CancelAutoScan() override;
  bool StartAutoScan(const TString& prefix, uint32_t networkId, const TString& kinds,
                     int32_t firstHost, int32_t lastHost, TString& error) override;
  float GetAutoScanProgress() const override;
  TString GetAutoScanTarget() const override;
  TString GetAutoScanLog() const override;
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& userName,
                        const TString& message, uint32_t channels, TString& error) override;
  TString BuildAcknowledgeText(TTavrixPlugin& agent, const TString& userName) override;
  void GenerateReport(uint32_t reportId, const TReportRunSettings& settings) override;
  bool GetReportRunStatus(const TString& name, uint32_t& progress, bool& exportData) override;
  bool CancelReportRun(const TString& name) override;
  bool SaveSettings(bool now) override;
  const TInitSettings& GetInitSettings() const override;
  const TPtrArray<uint32_t>& GetComPorts() const override;
  TLogFanOut& GetLog() override;
  TTavrixLogODBC* GetOdbcLog() override;
  TTavrixSyslogClient* GetSyslogClient() override;
  bool PrepareEventLog() override;
  bool PrepareOdbcLog() override;
  void UpdateSyslogServer() override;
  void UpdateXmlServer() override;
  void GetLogEntries(TXmlSystemLog::TEntryList& list, uint32_t operatorId, int32_t kind) override;
  const platform::Clock& GetClock() const override;
  int64_t NowSeconds() const override;
  int64_t GetStartTime() const override;
  bool IsRunning() const override;
  bool IsTestingDisabled() const override;
  bool AreActionsDisabled() const override;
  bool IsStatisticsDisabled() const override;
  IObjectModule* GetObjectModule() const override;
  IOperatorModule* GetOperatorModule() const override;
  ISettingsModule* GetSettingsModule() const override;
  IReportModule* GetReportModule() const override;
  ITipList* GetTipList() const override;
  IHttpServer* GetWebServer() const override;
  IScheduler* GetScheduler() const override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
