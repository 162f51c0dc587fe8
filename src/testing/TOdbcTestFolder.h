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
#include "platform/OdbcConnection.h"
#include "testing/TFakeClock.h"
#include "testing/TTempDir.h"

namespace ov {

class TOdbcTestFolder {
 public:
  static const TTempDir& Get() {
    static const TTempDir folder;
    return folder;
  }

  // Points the driver manager at the folder, making odbc.ini (with "Default", the SQLite
  // database odbclog.db there) and odbcinst.ini when absent. The path of odbc.ini.
  static std::string Use() {
    const platform::Error e =
        platform::UseOdbcConfigFolder(Get().Path(), Get().File("odbclog.db"));
    EXPECT_FALSE(e) << e.Text();
    return Get().File("odbc.ini");
  }

  // Appends a data source section to the folder's odbc.ini.
  static void AddDataSource(const std::string& section) {
    std::ofstream(Get().File("odbc.ini"), std::ios::app) << "\n" << section;
  }

  // Adds a data source on the MariaDB server of that socket, logging on as root unless the
  // connect string names another user, under a name not used before in this process (the
  // driver manager remembers what it read). Its name.
  // database: the one it selects, when given.
  static std::string AddMariaDbSource(const std::string& socket,
                                      const std::string& database = "") {
    static int servers = 0;
    const std::string name = "Server" + std::to_string(++servers);
    AddDataSource("[" + name + "]\nDriver=MariaDB\nServer=localhost\nSocket=" + socket +
                  "\nUID=root\n" + (database.empty() ? "" : "Database=" + database + "\n"));
    return name;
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
