// IAdminContext: what the administration pages need of the manager beyond the page context:
// the administrator's three switches (each with its system message), the statistics
// database for its rebuild, the administrator's shutdown, the version check, the command
// interface of the debug page and the setup guide. The manager's side is TCoreAdminContext;
// src/app hands it to the settings module. Every call may come from any connection thread.
#pragma once

#include "core/TCLCmd.h"
#include "foundation/TString.h"

namespace ov {

class ISetupGuide;
class IStatisticsDatabase;

class IAdminContext {
 public:
  virtual ~IAdminContext() = default;

  // Switches testing, alarm actions or statistics storage off (true) or on again, each with
  // its system message; the settings are not marked as changed.
  virtual void SwitchTesting(bool off) = 0;
  virtual void SwitchActions(bool off) = 0;
  virtual void SwitchStatistics(bool off) = 0;
  // Null while the manager has none.
  virtual IStatisticsDatabase* GetStatisticsDatabase() = 0;
  // Writes the settings first when asked, then stops the service (see TTavrixCore).
  virtual bool AdminShutdown(bool saveFirst) = 0;
  // Asks the update host (init.cfg update_host) in the caller's thread (see TVersionCheck).
  virtual bool CheckForNewVersion(TString& message, TString& note, TString& downloadLink,
                                  TString& releaseNoteLink, bool& failed) = 0;
  // Runs a command line of the command interface for the operator (see TCLCmd::Parse).
  virtual void RunCommandLine(const TString& commandLine, const TString& login,
                              TCLCmd::TResultLines& lines) = 0;
  // Null while the manager has none.
  virtual ISetupGuide* GetSetupGuide() = 0;
};

}  // namespace ov
