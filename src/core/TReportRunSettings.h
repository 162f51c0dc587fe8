// TReportRunSettings: everything a report run is asked to do besides the report itself: who
// asked, for which users, where copies, exports and transfers go. Handed by value to
// TReportRuns::GenerateReport and from there to the report thread. Empty texts leave the
// corresponding delivery out.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

struct TReportRunSettings {
  // The requester of scheduled runs.
  static constexpr const char* kSystemRequester = "$$tavrix";

  // The names of the users for whom the report is produced.
  TPtrArray<TString> users;
  // An operator's login name, or kSystemRequester; the run is registered under it.
  TString requester;
  // Export the report's data (to the file or the ODBC table) instead of publishing a report.
  bool exportData = false;
  TString exportFileName;
  // Field separator of the text export (the scheduler passes ';').
  char separator = ';';
  // The ODBC export connection.
  TString odbcDataSource;
  TString odbcDatabase;
  TString odbcUser;
  TString odbcPassword;
  // Folder into which a copy of the report is written.
  TString copyFolder;
  TString ftpHost;
  TString ftpUser;
  TString ftpPassword;
  uint16_t ftpPort = 21;

  // Set by GenerateReport: the page template's text (empty when the web server has none).
  TString templateText;
};

}  // namespace ov
