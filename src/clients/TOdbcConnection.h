// TOdbcConnection: opens an ODBC data source by name (never prompting) and runs statements on
// it, turning the database layer's failures into one error text (one line, the password
// masked). Statements for Microsoft Access lose a trailing semicolon, which Access refuses.
// Data sources are those of the odbc.ini the process's driver manager was pointed at
// (platform::UseOdbcConfigFolder). Used by the one thread that made it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "foundation/TString.h"
#include "platform/OdbcConnection.h"

namespace ov {

class TOdbcConnection {
 public:
  using TConnectionMaker = std::function<std::unique_ptr<platform::OdbcConnection>()>;

  // How long a log-on may take unless SetLoginTimeout says otherwise.
  static constexpr std::chrono::seconds kDefaultLoginTimeout{15};

  // makeConnection: tests hand in a connection of their own; empty: unixODBC.
  explicit TOdbcConnection(TConnectionMaker makeConnection = {});
  ~TOdbcConnection();
  TOdbcConnection(const TOdbcConnection&) = delete;
  TOdbcConnection& operator=(const TOdbcConnection&) = delete;

  void SetLoginTimeout(std::chrono::seconds timeout) { m_loginTimeout = timeout; }

  // Keeps the four texts, connects (an open connection is closed first) and reads the DBMS
  // name; false with the error text. secondName is kept for the caller, not used here.
  bool Open(const TString& dataSource, const TString& secondName, const TString& user,
            const TString& password);
  // Adjusts the statement (AdjustStatement) and executes it; false with the error text.
  bool Execute(const TString& statement);
  // Disconnects when connected; never fails.
  bool Close();

  bool IsConnected() const { return m_connected; }
  TString GetErrorText() const { return m_errorText; }
  TString GetDbmsName() const { return m_dbmsName; }
  TString GetDataSource() const { return m_dataSource; }
  TString GetSecondName() const { return m_secondName; }
  TString GetUser() const { return m_user; }

  // "DSN=<data source>", and ";UID={user};PWD={password}" when both are set.
  TString BuildConnectString() const;
  // Trailing white space goes; for the DBMS "access" (any case) a final ';' goes as well.
  TString AdjustStatement(const TString& statement) const;

 private:
  void SetError(const platform::OdbcError& error);

  const TConnectionMaker m_makeConnection;
  std::chrono::seconds m_loginTimeout = kDefaultLoginTimeout;
  bool m_connected = false;
  TString m_dataSource;
  TString m_secondName;
  TString m_user;
  TString m_password;
  TString m_errorText;
  TString m_dbmsName;
  std::unique_ptr<platform::OdbcConnection> m_connection;
};

}  // namespace ov
