#include "core/TCoreAdminContext.h"

#include "core/TTavrixCore.h"

namespace ov {

void TCoreAdminContext::SwitchTesting(bool off) {
  if (off) {
    m_core.DisableTesting();
  } else {
    m_core.EnableTesting();
  }
}

void TCoreAdminContext::SwitchActions(bool off) {
  if (off) {
    m_core.DisableActions();
  } else {
    m_core.EnableActions();
  }
}

void TCoreAdminContext::SwitchStatistics(bool off) {
  if (off) {
    m_core.DisableStatistics();
  } else {
    m_core.EnableStatistics();
  }
}

IStatisticsDatabase* TCoreAdminContext::GetStatisticsDatabase() {
  return m_core.GetStatisticsDatabase();
}

bool TCoreAdminContext::AdminShutdown(bool saveFirst) { return m_core.AdminShutdown(saveFirst); }

bool TCoreAdminContext::CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                                           TString& releaseNoteLink, bool& failed) {
  return m_core.CheckForNewVersion(message, note, downloadLink, releaseNoteLink, failed);
}

void TCoreAdminContext::RunCommandLine(const TString& commandLine, const TString& login,
                                       TCLCmd::TResultLines& lines) {
  m_core.GetCommandInterface().Parse(commandLine, login, 0, lines);
}

ISetupGuide* TCoreAdminContext::GetSetupGuide() { return m_core.GetSetupGuide(); }

}  // namespace ov
