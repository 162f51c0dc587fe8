#include "core/TTavrixLogODBC.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "platform/FileSystem.h"

namespace ov {

namespace {

const char kUnit[] = "TTavrixLogODBC";
const char kTable[] = "log";

[[noreturn]] void Fail(const TString& text, uint32_t line) { throw TException(text, kUnit, line); }

// A column value from a C text (null reads as empty), cut to the column's length.
std::string Cut(const char* text, int length) {
  return CutUtf8(text != nullptr ? text : "", static_cast<size_t>(length));
}

TString CurrentFolder() {
  std::string folder;
  if (platform::FileSystem::Real().CurrentDirectory(folder)) return ".";
  return TString(std::move(folder));
}

}  // namespace

TTavrixLogODBC::TTavrixLogODBC(TString configFolder, TConnectionMaker makeConnection)
    : m_configFolder(configFolder.IsEmpty() ? CurrentFolder() : configFolder),
      m_makeConnection(std::move(makeConnection)) {
  // A connection handed in brings its own configuration.
  m_configurationPrepared = static_cast<bool>(m_makeConnection);
}

TTavrixLogODBC::~TTavrixLogODBC() {
  std::lock_guard<std::mutex> guard(m_connectionMutex);
  Disconnect();
}

// --- settings ---------------------------------------------------------------------------

TTavrixLogODBC::TSettings TTavrixLogODBC::CopySettings() const {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  return m_settings;
}

TString TTavrixLogODBC::GetDataSource() const { return CopySettings().dataSource; }
TString TTavrixLogODBC::GetDatabase() const { return CopySettings().database; }
TString TTavrixLogODBC::GetUser() const { return CopySettings().user; }
TString TTavrixLogODBC::GetDataSourceNameText() const {
  return CopySettings().dataSourceNameText;
}

void TTavrixLogODBC::SetDataSource(const TString& dataSource) {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings.dataSource = dataSource;
}

void TTavrixLogODBC::SetDatabase(const TString& database) {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings.database = database;
}

void TTavrixLogODBC::SetUser(const TString& user) {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings.user = user;
}

bool TTavrixLogODBC::HasPassword() const {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  return !m_settings.password.IsEmpty();
}

void TTavrixLogODBC::SetPassword(const TString& password) {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings.password = password;
}

void TTavrixLogODBC::SetDataSourceNameText(const TString& text) {
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings.dataSourceNameText = text;
}

TString TTavrixLogODBC::GetDbmsName() const {
  std::lock_guard<std::mutex> guard(m_connectionMutex);
  return m_dbmsName;
}

const TDataFileField<TTavrixLogODBC::TSettings> TTavrixLogODBC::kSettingsFields[5] = {
    {"TAVRIXLOGDSN", &TSettings::dataSourceNameText}, {"TAVRIXLOGUSR", &TSettings::user},
    {"TAVRIXLOGPASS", &TSettings::password},          {"TAVRIXLOGDBNM", &TSettings::database},
    {"TAVRIXLOGDSOUR", &TSettings::dataSource},
};

void TTavrixLogODBC::SaveSettings(TDataFile& file) const {
  SaveBlock(file, "TAVRIX_LOGODBC", CopySettings(), kSettingsFields);
}

void TTavrixLogODBC::LoadSettings(TDataFile& file) {
  TSettings settings = CopySettings();
  LoadBlock(file, settings, kSettingsFields);
  std::lock_guard<std::mutex> guard(m_settingsMutex);
  m_settings = settings;
}

// --- texts ------------------------------------------------------------------------------

TString TTavrixLogODBC::MakeConnectString(const TSettings& settings) {
  return TString(platform::MakeOdbcConnectString(settings.dataSource.View(), settings.user.View(),
                                                 settings.password.View()));
}

TString TTavrixLogODBC::GetConnectString() const { return MakeConnectString(CopySettings()); }

int TTavrixLogODBC::ClassifySqlState(const TString& states) {
  if (states.Find("S0001") >= 0 || states.Find("42S01") >= 0) return kTableExists;
  if (states.Find("37000") >= 0 || states.Find("42000") >= 0) return kSyntaxError;
  return kOtherState;
}

bool TTavrixLogODBC::IsDataSourceName(const TString& name) {
  return platform::IsOdbcDataSourceName(name.View());
}

bool TTavrixLogODBC::IsIdentifier(const TString& name) {
  if (name.IsEmpty()) return false;
  for (const char c : name.View()) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_';
    if (!ok) return false;
  }
  return true;
}

TString TTavrixLogODBC::DatabaseErrorText(const platform::OdbcError& error) const {
  return TString(platform::OdbcErrorLine(error, m_connectedPassword.View()));
}

// --- connection -------------------------------------------------------------------------

void TTavrixLogODBC::PrepareConfiguration() {
  if (m_configurationPrepared) return;
  const std::string folder = m_configFolder.Str();
  if (platform::Error e =
          platform::UseOdbcConfigFolder(folder, folder + "/" + kDefaultDatabaseFile)) {
    Fail(TString::Formatted("Cannot open datasource %s", e.Text().c_str()), __LINE__);
  }
  m_configurationPrepared = true;
}

void TTavrixLogODBC::OpenDataSource(const TSettings& settings) {
  // Only a name can be looked up; anything else would add to the connect string.
  if (!platform::IsSafeOdbcLogon(settings.dataSource.View(), settings.user.View(),
                                 settings.password.View())) {
    Fail(TString::Formatted("Cannot open datasource %s", settings.dataSource.CStr()), __LINE__);
  }
  PrepareConfiguration();
  if (!m_connection) {
    m_connection = m_makeConnection ? m_makeConnection() : platform::OdbcConnection::Create();
  }
  if (platform::OdbcError e = m_connection->Open(MakeConnectString(settings).Str(), kLoginTimeout)) {
    Fail(TString::Formatted("Cannot open datasource %s", DatabaseErrorText(e).CStr()), __LINE__);
  }
}

void TTavrixLogODBC::Connect(const TSettings& settings) {
  if (platform::OdbcError e = m_connection->Open(MakeConnectString(settings).Str(), kLoginTimeout)) {
    Fail(TString::Formatted("Cannot open datasource, %s", DatabaseErrorText(e).CStr()), __LINE__);
  }
  ReadDbmsName();
  m_connected = true;
}

void TTavrixLogODBC::Disconnect() {
  m_connected = false;
  if (m_connection) m_connection->Close();
}

void TTavrixLogODBC::ReadDbmsName() {
  std::string name;
  if (platform::OdbcError e = m_connection->GetDbmsName(&name)) {
    Fail(TString::Formatted("Cannot open datasource, %s", DatabaseErrorText(e).CStr()), __LINE__);
  }
  m_dbmsName = TString(std::move(name));
}

TTavrixLogODBC::TDialect TTavrixLogODBC::GetDialect() const {
  if (m_dbmsName == "ACCESS") return TDialect::kAccess;
  if (m_dbmsName.Find("SQLite", true) == 0) return TDialect::kSqlite;
  return TDialect::kServer;
}

void TTavrixLogODBC::CreateDatabase(const TString& database) {
  // The name goes into the statement's text: nothing but an identifier may get there.
  if (!IsIdentifier(database)) {
    Fail(TString::Formatted("Cannot create database %s,%s", database.CStr(),
                            "the name may hold letters, digits and underscores only"),
         __LINE__);
  }
  const platform::OdbcError e =
      m_connection->Execute(TString::Formatted("CREATE DATABASE %s;", database.CStr()).Str(), {});
  if (!e || ClassifySqlState(TString(e.States())) == kSyntaxError) return;
  // Servers that answer an existing database with a general error: it is there when it can be
  // selected.
  if (!ExecuteUse(database)) return;
  Fail(TString::Formatted("Cannot create database %s,%s", database.CStr(),
                          DatabaseErrorText(e).CStr()),
       __LINE__);
}

platform::OdbcError TTavrixLogODBC::ExecuteUse(const TString& database) {
  return m_connection->Execute(TString::Formatted("USE %s;", database.CStr()).Str(), {});
}

void TTavrixLogODBC::UseDatabase(const TString& database) {
  if (platform::OdbcError e = ExecuteUse(database)) {
    Fail(TString::Formatted("Cannot issue \"use\" command for database %s,%s", database.CStr(),
                            DatabaseErrorText(e).CStr()),
         __LINE__);
  }
}

bool TTavrixLogODBC::LogTableIsUsable() {
  return !m_connection->Execute(
      TString::Formatted("SELECT TimeCreated, Object, Agent, Message FROM %s WHERE 1 = 0", kTable)
          .Str(),
      {});
}

void TTavrixLogODBC::CreateLogTable() {
  const TString statement =
      GetDialect() == TDialect::kAccess
          ? TString::Formatted("CREATE TABLE %s (TimeCreated TEXT(64), Object TEXT(64), "
                               "Agent TEXT(64), Message TEXT(255))",
                               kTable)
          : TString::Formatted("CREATE TABLE %s (TimeCreated char(64),Object char(64),"
                               "Agent char(64),Message char(255));",
                               kTable);
  const platform::OdbcError e = m_connection->Execute(statement.Str(), {});
  if (!e || ClassifySqlState(TString(e.States())) != kOtherState) return;
  // Drivers that answer an existing table with a general error: it is there when its columns
  // can be read.
  if (LogTableIsUsable()) return;
  Fail(TString::Formatted("Cannot create table %s,%s", kTable, DatabaseErrorText(e).CStr()),
       __LINE__);
}

void TTavrixLogODBC::CreateLogDatabase() {
  const TSettings settings = CopySettings();
  std::lock_guard<std::mutex> guard(m_connectionMutex);
  m_connectedPassword = settings.password;
  m_connectedDatabase = "";
  Disconnect();
  try {
    OpenDataSource(settings);
    ReadDbmsName();
    if (GetDialect() == TDialect::kServer) {
      CreateDatabase(settings.database);
      UseDatabase(settings.database);
    }
    CreateLogTable();
    Disconnect();
    m_connectedDatabase = settings.database;
    Connect(settings);
    // The kept connection selects its database once; the rows need no USE of their own.
    if (GetDialect() == TDialect::kServer) UseDatabase(settings.database);
  } catch (...) {
    // A half-prepared connection is not kept open.
    Disconnect();
    throw;
  }
}

void TTavrixLogODBC::InsertLogLine(const char* time, const char* object, const char* agent,
                                   const char* message) {
  if (!m_connected.load()) return;
  std::lock_guard<std::mutex> guard(m_connectionMutex);
  if (!m_connected.load()) return;
  const TDialect dialect = GetDialect();
  const std::vector<std::string> values = {
      Cut(time, kTextColumnLength), Cut(object, kTextColumnLength),
      Cut(agent, kTextColumnLength), Cut(message, kMessageColumnLength)};
  const TString statement = TString::Formatted(
      "INSERT INTO %s (TimeCreated, Object, Agent, Message) VALUES (?, ?, ?, ?)%s", kTable,
      dialect == TDialect::kAccess ? "" : ";");
  if (platform::OdbcError e = m_connection->Execute(statement.Str(), values)) {
    Fail(TString::Formatted("Cannot insert record into table log, %s", DatabaseErrorText(e).CStr()),
         __LINE__);
  }
}

}  // namespace ov
