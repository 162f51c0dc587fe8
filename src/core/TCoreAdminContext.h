// TCoreAdminContext: the manager's side of IAdminContext, forwarding each call to the
// manager. Made by src/app for the settings module and outlived by the manager; as
// thread-safe as the calls it forwards to.
#pragma once

#include "core/IAdminContext.h"

namespace ov {

class TTavrixCore;

class TCoreAdminContext : public IAdminContext {
 public:
  explicit TCoreAdminContext(TTavrixCore& core) : m_core(core) {}
  TCoreAdminContext(const TCoreAdminContext&) = delete;
  TCoreAdminContext& operator=(const TCoreAdminContext&) = delete;

  void SwitchTesting(bool off) override;
  void SwitchActions(bool off) override;
  void SwitchStatistics(bool off) override;
  IStatisticsDatabase* GetStatisticsDatabase() override;
  bool AdminShutdown(bool saveFirst) override;
  bool CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                          TString& releaseNoteLink, bool& failed) override;
  void RunCommandLine(const TString& commandLine, const TString& login,
                      TCLCmd::TResultLines& lines) override;
  ISetupGuide* GetSetupGuide() override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
