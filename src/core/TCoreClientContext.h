// TCoreClientContext: the manager's client context, a forwarder to the manager (and to the
// stores and setting values it holds), kept in one .cpp so that what the protocol clients
// reach can be re-pointed in one place. Owned by the manager; as thread-safe as what it
// forwards to.
#pragma once

#include "core/IClientContext.h"

namespace ov {

class TTavrixCore;

class TCoreClientContext final : public IClientContext {
 public:
  // REQUIRES: the manager outlives this object (it owns it).
  explicit TCoreClientContext(TTavrixCore& core) : m_core(core) {}
  TCoreClientContext(const TCoreClientContext&) = delete;
  TCoreClientContext& operator=(const TCoreClientContext&) = delete;

  void LogSystemMessage(const TString& text, uint32_t operatorGroupId) override;
  void LogCaughtException(const char* where) override;
  bool IsRunning() const override;
  const platform::Clock& GetClock() const override;
  TString MakeRootPath(const char* name = nullptr) const override;
  const TInitSettings& GetInitSettings() const override;
  TThreadRegistry::TTicket RegisterThread() override;
  const TProgramSettings& GetProgramSettings() const override;
  TListLocks::TSet& GetListLocks() override;
  const TOperator* FindOperatorByLogin(const char* login, const char* password) const override;
  int GetOperatorGroupCount() const override;
  const TOperatorGroup* GetOperatorGroup(int index) const override;
  bool GetObjectsXml(TString& xml, uint32_t operatorGroupId) override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
