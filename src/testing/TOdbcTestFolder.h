// Test helper: the one ODBC configuration folder of a test process (odbc.ini, odbcinst.ini and
// the SQLite database of "Default"). The driver manager keeps what it read from odbc.ini for
// 20 s by file name, so the tests of one process must not point it at different folders; tests
// that need a server data source add a section of their own under a name not used before.
// Also runs a failing start of an ODBC log through the log fan-out.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/IOdbcLogDestination.h"
#include "core/TLogFanOut.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"

namespace ov {

class TOdbcTestFolder {
 public:
  static const TTempDir& Get() {
    static const TTempDir folder;
    return folder;
  }

  // Appends a data source section to the folder's odbc.ini.
  static void AddDataSource(const std::string& section) {
    std::ofstream(Get().File("odbc.ini"), std::ios::app) << "\n" << section;
  }

  // Starts the log destinations with only the ODBC log switched on, expecting its start to
  // fail: the switch goes off and the one line logged comes back.
  static std::string FailedStartLine(IOdbcLogDestination& log) {
    const TTempDir logs;
    TFakeClock clock;
    TLogFanOut fanOut(TString(logs.File("logs")), clock);
    fanOut.AttachOdbcLog(&log);
    fanOut.SetOdbcLogOn(true);
    fanOut.StartLogTargets();
    EXPECT_FALSE(fanOut.IsOdbcLogOn());
    TXmlSystemLog::TEntryList entries;
    EXPECT_TRUE(fanOut.CopyRecentEntries(&entries, 0, {}, TLogEntry::kAnyKind));
    EXPECT_EQ(entries.GetCount(), 1);
    return entries.GetCount() == 1 ? entries[0]->m_message.Str() : std::string();
  }
};

}  // namespace ov
