// One connection to an ODBC data source through the system's driver manager (unixODBC), in
// place of the framework's database connection class: open with a connect string (never
// prompting), ask the database management system's name, execute statements with bound
// character parameters, close. Data source names are looked up in the odbc.ini of the folder
// given to UseOdbcConfigFolder (the server's root folder). One thread at a time per object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

// What a failed call reported: the diagnostic records of the driver manager and the driver.
class OdbcError {
 public:
  OdbcError() = default;
  OdbcError(std::string states, std::string text)
      : m_failed(true), m_states(std::move(states)), m_text(std::move(text)) {}

  // True when the call failed: `if (OdbcError e = connection->Execute(...)) ...`.
  explicit operator bool() const { return m_failed; }
  // The SQLSTATE of every record, blank-separated ("42S01 HY000").
  const std::string& States() const { return m_states; }
  // The message of every record, one a line ("[unixODBC][Driver Manager]Data source ...").
  const std::string& Text() const { return m_text; }

 private:
  bool m_failed = false;
  std::string m_states;
  std::string m_text;
};

class OdbcConnection {
 public:
  virtual ~OdbcConnection() = default;

  // Connects with the connect string; an open connection is closed first.
  virtual OdbcError Open(const std::string& connectString) = 0;
  // Disconnects; nothing when not open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The name the driver gives its database management system (SQL_DBMS_NAME).
  virtual OdbcError GetDbmsName(std::string* name) = 0;
  // Executes one statement whose '?' markers take the parameters in order, each bound as a
  // character value (never pasted into the text).
  virtual OdbcError Execute(const std::string& statement,
                            const std::vector<std::string>& parameters) = 0;

  // A connection through unixODBC (ODBC 3 behaviour).
  static std::unique_ptr<OdbcConnection> Create();
};

// Points the driver manager at "<folder>/odbc.ini" and "<folder>/odbcinst.ini" (ODBCINI and
// ODBCSYSINI of this process). When absent, odbcinst.ini is written with the installed SQLite,
// MariaDB and PostgreSQL drivers, and odbc.ini with the data source "Default": the SQLite
// database `sqliteFile` (both mode 0600). Files that exist are left as they are. Changes the
// environment only when it differs: call it before other threads may read the environment.
// The driver manager keeps what it read from odbc.ini for 20 s by file name, so a process
// should keep to one folder.
Error UseOdbcConfigFolder(const std::string& folder, const std::string& sqliteFile);

}  // namespace ov::platform
