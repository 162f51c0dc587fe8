// TCoreActionContext: the manager's side of IActionContext, forwarding each call to the
// manager (or to the store that now keeps the value). Owned by the manager, which hands it to
// the action library through GetActionContext; as thread-safe as the calls it forwards to.
#pragma once

#include "core/IActionContext.h"

namespace ov {

class TTavrixCore;

class TCoreActionContext final : public IActionContext {
 public:
  // Keeps only the reference: the manager may still be under construction.
  explicit TCoreActionContext(TTavrixCore& core) : m_core(core) {}
  TCoreActionContext(const TCoreActionContext&) = delete;
  TCoreActionContext& operator=(const TCoreActionContext&) = delete;

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void QueueActionJob(std::unique_ptr<TActionJob> job) override;
  IActionJobBuilder* GetActionJobBuilder() override;
  const TProgramSettings& GetProgramSettings() const override;
  const TInitSettings& GetInitSettings() const override;
  TString MakeRootPath(const char* name = nullptr) const override;
  const char* GetLanguageString(uint32_t number) const override;
  const platform::Clock& GetClock() const override;
  bool IsRunning() const override;
  TThreadRegistry::TTicket RegisterThread() override;
  std::unique_ptr<ITelnetSession> CreateTelnetSession() override;
  TListLocks::TSet& GetListLocks() override;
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
  TTavrixCore& m_core;
};

}  // namespace ov
