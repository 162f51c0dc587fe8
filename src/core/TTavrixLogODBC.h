// TTavrixLogODBC: writes the system log into the table `log` of an ODBC data source. When the
// ODBC destination is switched on, CreateLogDatabase makes sure the database and the table
// exist and keeps one connection open; InsertLogLine then adds one row per log line. Data
// sources named in the odbc.ini of the root folder (default "Default", a SQLite database
// there). "ACCESS" and SQLite data sources get no database of their own (no CREATE DATABASE,
// no USE). Failures throw TException (unit "TTavrixLogODBC") and leave the log not connected.
//
// Safe forms: the database name must be an identifier (it is pasted into CREATE DATABASE and
// USE); the data source must be a plain data source name; user and password are braced with '}'
// doubled in the connect string; the row's values are bound parameters; the password never
// appears in an error text.
//
// Thread safety: the settings may be read and changed from any thread; CreateLogDatabase (start
// thread or settings page) and InsertLogLine (inside the log semaphore) never use the
// connection at the same time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "core/IOdbcLogDestination.h"
#include "foundation/TDataFileField.h"
#include "foundation/TString.h"
#include "platform/OdbcConnection.h"

namespace ov {

class TTavrixLogODBC final : public IOdbcLogDestination {
 public:
  using TConnectionMaker = std::function<std::unique_ptr<platform::OdbcConnection>()>;

  static constexpr int kTextColumnLength = 64;
  static constexpr int kMessageColumnLength = 255;
  // ClassifySqlState's results.
  static constexpr int kTableExists = 1;
  static constexpr int kSyntaxError = 2;
  static constexpr int kOtherState = 99;
  // The SQLite database of the data source "Default", in the configuration folder.
  static constexpr const char* kDefaultDatabaseFile = "odbclog.db";
  // A data source that does not answer must not hold the log for long.
  static constexpr std::chrono::seconds kLoginTimeout{15};

  // configFolder: where odbc.ini and odbcinst.ini are (made when absent) before the first
  // connect; empty: the working folder, which is the server's root folder. makeConnection:
  // tests hand in a fake; empty: unixODBC, and the configuration folder is prepared.
  explicit TTavrixLogODBC(TString configFolder = "", TConnectionMaker makeConnection = {});
  ~TTavrixLogODBC() override;
  TTavrixLogODBC(const TTavrixLogODBC&) = delete;
  TTavrixLogODBC& operator=(const TTavrixLogODBC&) = delete;

  void CreateLogDatabase() override;
  void InsertLogLine(const char* time, const char* object, const char* agent,
                     const char* message) override;

  // The settings block TAVRIX_LOGODBC. LoadSettings expects the file positioned at the block's
  // entry.
  void LoadSettings(TDataFile& file) override;
  void SaveSettings(TDataFile& file) const override;

  TString GetDataSource() const;
  void SetDataSource(const TString& dataSource);
  TString GetDatabase() const;
  void SetDatabase(const TString& database);
  TString GetUser() const;
  void SetUser(const TString& user);
  void SetPassword(const TString& password);
  // Whether a password is stored (the settings page shows a mask, never the password).
  bool HasPassword() const;
  TString GetDataSourceNameText() const;
  void SetDataSourceNameText(const TString& text);

  bool IsConnected() const { return m_connected.load(); }
  TString GetDbmsName() const;

  // "DSN=source" and, when user and password are both set, ";UID={user};PWD={password}"; a '}'
  // inside a braced value is doubled.
  TString GetConnectString() const;
  // A data source name as odbc.ini can hold it: 1 to 32 characters, none of []{}(),;?*=!@\,
  // no control character.
  static bool IsDataSourceName(const TString& name);
  // kTableExists for "S0001" (ODBC 2) or "42S01" (ODBC 3), kSyntaxError for "37000" or
  // "42000", else kOtherState.
  static int ClassifySqlState(const TString& states);
  // Letters, digits and '_' only, not empty.
  static bool IsIdentifier(const TString& name);

 private:
  struct TSettings {
    TString dataSource = "Default";
    TString database = "OVT";
    TString user;
    TString password;
    TString dataSourceNameText;
  };
  // The keys of the settings block, in the order they are written.
  static const TDataFileField<TSettings> kSettingsFields[5];
  enum class TDialect { kAccess, kSqlite, kServer };

  TSettings CopySettings() const;
  static TString MakeConnectString(const TSettings& settings);
  // An error text of the database layer: line feeds become blanks, the password is masked.
  TString DatabaseErrorText(const platform::OdbcError& error) const;
  void PrepareConfiguration();
  void OpenDataSource(const TSettings& settings);
  void Connect(const TSettings& settings);
  void Disconnect();
  void ReadDbmsName();
  void CreateDatabase(const TString& database);
  // Selects the database on the open connection (the name was checked before).
  platform::OdbcError ExecuteUse(const TString& database);
  void UseDatabase(const TString& database);
  void CreateLogTable();
  bool LogTableIsUsable();
  TDialect GetDialect() const;

  const TString m_configFolder;
  const TConnectionMaker m_makeConnection;

  mutable std::mutex m_settingsMutex;
  TSettings m_settings;

  // Guards the connection and what was learnt when it was made.
  mutable std::mutex m_connectionMutex;
  std::unique_ptr<platform::OdbcConnection> m_connection;
  TString m_dbmsName;
  // The database selected by the last successful CreateLogDatabase (already checked).
  TString m_connectedDatabase;
  // The password of the open connection, masked in error texts.
  TString m_connectedPassword;
  bool m_configurationPrepared = false;
  std::atomic<bool> m_connected{false};
};

}  // namespace ov
