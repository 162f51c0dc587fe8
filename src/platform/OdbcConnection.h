// One connection to an ODBC data source through the system's driver manager (unixODBC), in
// place of the framework's database connection and recordset classes: open with a connect
// string (never prompting), ask the database management system's name, execute statements
// with bound character parameters, read the first value a query returns, close. Data source names are looked up in the odbc.ini of the folder
// given to UseOdbcConfigFolder (the server's root folder). One thread at a time per object.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

// What a failed call reported: the diagnostic records of the driver manager and the driver.
class OdbcError {
 public:
  OdbcError() = default;
  // The return code of a failed call: SQL_ERROR (-1) unless another is given.
  static constexpr int kError = -1;

  OdbcError(std::string states, std::string text, int returnCode = kError)
      : m_failed(true), m_states(std::move(states)), m_text(std::move(text)),
        m_returnCode(returnCode) {}

  // True when the call failed: `if (OdbcError e = connection->Execute(...)) ...`.
  explicit operator bool() const { return m_failed; }
  // The SQLSTATE of every record, blank-separated ("42S01 HY000").
  const std::string& States() const { return m_states; }
  // The message of every record, one a line ("[unixODBC][Driver Manager]Data source ...").
  const std::string& Text() const { return m_text; }
  // What the failed call returned (SQL_ERROR, SQL_INVALID_HANDLE ...); 0 when it did not fail.
  int ReturnCode() const { return m_failed ? m_returnCode : 0; }

 private:
  bool m_failed = false;
  std::string m_states;
  std::string m_text;
  int m_returnCode = kError;
};

// The first column of the first row of a query, by the column's SQL type.
struct OdbcValue {
  enum class Kind {
    kNone,         // no row (or no result set)
    kNull,         // SQL NULL
    kBoolean,      // BIT
    kInteger,      // TINYINT, SMALLINT, INTEGER, BIGINT
    kFloat,        // REAL, FLOAT, DOUBLE, DECIMAL, NUMERIC
    kString,       // the character types
    kUnsupported,  // dates, times, binary and the rest
  };
  Kind kind = Kind::kNone;
  int64_t integer = 0;  // kBoolean (0 or 1), kInteger
  double real = 0.0;    // kFloat
  std::string text;     // kString
};

class OdbcConnection {
 public:
  virtual ~OdbcConnection() = default;

  // A statement's limit when the caller gives none.
  static constexpr std::chrono::seconds kQueryTimeout{30};

  // Connects with the connect string, waiting at most loginTimeout for the log-on (0: the
  // driver's own limit); an open connection is closed first.
  virtual OdbcError Open(const std::string& connectString, std::chrono::seconds loginTimeout) = 0;
  // Disconnects; nothing when not open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The name the driver gives its database management system (SQL_DBMS_NAME).
  virtual OdbcError GetDbmsName(std::string* name) = 0;
  // Executes one statement whose '?' markers take the parameters in order, each bound as a
  // character value (never pasted into the text).
  virtual OdbcError Execute(const std::string& statement,
                            const std::vector<std::string>& parameters) = 0;
  // Runs a query on a forward-only, read-only cursor within queryTimeout and reads the first
  // column of its first row into value (kind kNone when it returns no row).
  virtual OdbcError QueryFirstValue(const std::string& statement, std::chrono::seconds queryTimeout,
                                    OdbcValue* value) = 0;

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

// A data source name as odbc.ini can hold it: 1 to 32 characters, none of []{}(),;?*=!@\ and
// no control character.
bool IsOdbcDataSourceName(std::string_view name);
// "DSN=<data source>" and, only when user and password are both non-empty,
// ";UID={user};PWD={password}" with every '}' inside the braces doubled. The data source goes
// unbraced: some drivers look the name up in odbc.ini as written, braces included.
std::string MakeOdbcConnectString(std::string_view dataSource, std::string_view user,
                                  std::string_view password);
// True when MakeOdbcConnectString of these values says nothing but what they mean: the data
// source is a data source name (else it could add attributes such as DRIVER=) and neither
// user nor password holds a NUL (which would end the string early).
bool IsSafeOdbcLogon(std::string_view dataSource, std::string_view user,
                     std::string_view password);
// The error's text on one line (line ends become blanks), with the secret, as written and as
// it stands inside braces, masked as "***": drivers may repeat the connect string.
std::string OdbcErrorLine(const OdbcError& error, std::string_view secret);

}  // namespace ov::platform
