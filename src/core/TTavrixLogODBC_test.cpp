#include "core/TTavrixLogODBC.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "testing/TBlockFile.h"
#include "testing/TOdbcTestFolder.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

const char kServerTable[] =
    "CREATE TABLE log (TimeCreated char(64),Object char(64),Agent char(64),Message char(255));";
const char kAccessTable[] =
    "CREATE TABLE log (TimeCreated TEXT(64), Object TEXT(64), Agent TEXT(64), Message TEXT(255))";
const char kInsert[] = "INSERT INTO log (TimeCreated, Object, Agent, Message) VALUES (?, ?, ?, ?)";

// What the fake data source does and what it was asked, shared with the test.
struct TFakeSource {
  struct TFailure {
    std::string prefix;  // statements starting with it fail
    std::string states;
    std::string text;
  };
  std::string dbmsName = "MariaDB";
  std::vector<TFailure> failures;
  // Opens fail from this one on (0: the first; -1: never).
  int failOpenFrom = -1;
  std::string openErrorText = "[unixODBC][Driver Manager]Data source name not found";
  int opens = 0;
  std::vector<std::string> calls;

  std::vector<std::string> Statements() const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      if (call.rfind("exec ", 0) == 0) out.push_back(call.substr(5));
    }
    return out;
  }
};

class TFakeConnection final : public platform::OdbcConnection {
 public:
  explicit TFakeConnection(TFakeSource& source) : m_source(source) {}

  platform::OdbcError Open(const std::string& connectString, std::chrono::seconds) override {
    m_source.calls.push_back("open " + connectString);
    const int attempt = m_source.opens++;
    if (m_source.failOpenFrom >= 0 && attempt >= m_source.failOpenFrom) {
      m_open = false;
      return platform::OdbcError("IM002", m_source.openErrorText);
    }
    m_open = true;
    return platform::OdbcError();
  }
  void Close() override {
    m_source.calls.push_back("close");
    m_open = false;
  }
  bool IsOpen() const override { return m_open; }
  platform::OdbcError GetDbmsName(std::string* name) override {
    *name = m_source.dbmsName;
    return platform::OdbcError();
  }
  platform::OdbcError Execute(const std::string& statement,
                              const std::vector<std::string>& parameters) override {
    std::string call = "exec " + statement;
    for (const std::string& p : parameters) call += " | " + p;
    m_source.calls.push_back(call);
    for (const auto& failure : m_source.failures) {
      if (statement.rfind(failure.prefix, 0) == 0) {
        return platform::OdbcError(failure.states, failure.text);
      }
    }
    return platform::OdbcError();
  }
  platform::OdbcError QueryFirstValue(const std::string& statement, std::chrono::seconds,
                                      platform::OdbcValue* value) override {
    m_source.calls.push_back("query " + statement);
    *value = platform::OdbcValue();
    return platform::OdbcError();
  }

 private:
  TFakeSource& m_source;
  bool m_open = false;
};

std::unique_ptr<TTavrixLogODBC> MakeLog(TFakeSource& source) {
  return std::make_unique<TTavrixLogODBC>(
      "/nonexistent", [&source] { return std::make_unique<TFakeConnection>(source); });
}

std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const TException& e) {
    EXPECT_EQ(e.GetFile(), "TTavrixLogODBC");
    return e.GetText().Str();
  }
  return "<nothing thrown>";
}

TEST(TTavrixLogODBCTest, DefaultsAndConnectString) {
  static const struct {
    const char* source;
    const char* user;
    const char* password;
    const char* expected;
  } kCases[] = {
      {"Default", "", "", "DSN=Default"},
      {"Default", "admin", "", "DSN=Default"},
      {"Default", "", "secret", "DSN=Default"},
      {"Logs", "admin", "secret", "DSN=Logs;UID={admin};PWD={secret}"},
      {"Logs", "ad}min", "p;w}d=x", "DSN=Logs;UID={ad}}min};PWD={p;w}}d=x}"},
      {"My Source", "u", "}}", "DSN=My Source;UID={u};PWD={}}}}}"},
  };
  TTavrixLogODBC fresh;
  EXPECT_EQ(fresh.GetDataSource(), "Default");
  EXPECT_EQ(fresh.GetDatabase(), "OVT");
  EXPECT_EQ(fresh.GetUser(), "");
  EXPECT_FALSE(fresh.IsConnected());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    TTavrixLogODBC log;
    log.SetDataSource(c.source);
    log.SetUser(c.user);
    log.SetPassword(c.password);
    EXPECT_EQ(log.GetConnectString(), c.expected);
  }
}

TEST(TTavrixLogODBCTest, SqlStatesAndIdentifiers) {
  static const struct {
    const char* states;
    int expected;
  } kStates[] = {
      {"S0001", TTavrixLogODBC::kTableExists},  {"HY000 42S01", TTavrixLogODBC::kTableExists},
      {"37000", TTavrixLogODBC::kSyntaxError},  {"42000", TTavrixLogODBC::kSyntaxError},
      {"S0001 37000", TTavrixLogODBC::kTableExists}, {"HY000", TTavrixLogODBC::kOtherState},
      {"", TTavrixLogODBC::kOtherState},
  };
  for (const auto& c : kStates) {
    SCOPED_TRACE(c.states);
    EXPECT_EQ(TTavrixLogODBC::ClassifySqlState(c.states), c.expected);
  }
  for (const char* good : {"OVT", "log_2", "_x"}) EXPECT_TRUE(TTavrixLogODBC::IsIdentifier(good));
  for (const char* bad : {"", "OVT;DROP", "a b", "OVT`", "x-y", "db.t", "\xC3\xA9"}) {
    EXPECT_FALSE(TTavrixLogODBC::IsIdentifier(bad)) << bad;
  }
}

TEST(TTavrixLogODBCTest, StatementsFollowTheDatabaseSystem) {
  static const struct {
    const char* dbms;
    std::vector<std::string> prepare;
    std::vector<std::string> insert;
  } kCases[] = {
      {"MariaDB",
       {"CREATE DATABASE OVT;", "USE OVT;", kServerTable, "USE OVT;"},
       {std::string(kInsert) + "; | t | o | a | m"}},
      {"ACCESS", {kAccessTable}, {std::string(kInsert) + " | t | o | a | m"}},
      {"SQLite", {kServerTable}, {std::string(kInsert) + "; | t | o | a | m"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dbms);
    TFakeSource source;
    source.dbmsName = c.dbms;
    auto log = MakeLog(source);
    log->CreateLogDatabase();
    EXPECT_TRUE(log->IsConnected());
    EXPECT_EQ(log->GetDbmsName(), c.dbms);
    EXPECT_EQ(source.Statements(), c.prepare);
    // Prepared on one connection, then connected afresh (a server's database selected there).
    std::vector<std::string> connects;
    for (const std::string& call : source.calls) {
      if (call.rfind("exec ", 0) != 0) connects.push_back(call);
    }
    ASSERT_GE(connects.size(), 3u);
    EXPECT_EQ(connects.front(), "open DSN=Default");
    EXPECT_EQ(connects[connects.size() - 2], "close");
    EXPECT_EQ(connects.back(), "open DSN=Default");

    source.calls.clear();
    log->InsertLogLine("t", "o", "a", "m");
    EXPECT_EQ(source.Statements(), c.insert);
  }
}

TEST(TTavrixLogODBCTest, SecondStartIgnoresTheExistingDatabaseAndTable) {
  static const struct {
    const char* name;
    std::vector<TFakeSource::TFailure> failures;
  } kCases[] = {
      {"odbc 2 states", {{"CREATE DATABASE", "37000", "exists"}, {"CREATE TABLE", "S0001", "x"}}},
      {"odbc 3 states", {{"CREATE DATABASE", "42000", "exists"}, {"CREATE TABLE", "42S01", "x"}}},
      {"syntax error for the table", {{"CREATE TABLE", "37000", "x"}}},
      {"general errors, both present", {{"CREATE DATABASE", "HY000", "exists"},
                                        {"CREATE TABLE", "HY000", "table log already exists"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TFakeSource source;
    source.failures = c.failures;
    auto log = MakeLog(source);
    EXPECT_NO_THROW(log->CreateLogDatabase());
    EXPECT_TRUE(log->IsConnected());
  }
}

TEST(TTavrixLogODBCTest, PreparationFailuresThrowAndLeaveTheLogClosed) {
  static const struct {
    const char* name;
    std::vector<TFakeSource::TFailure> failures;
    const char* expected;
  } kCases[] = {
      {"database not creatable",
       {{"CREATE DATABASE", "HY000", "no room\nat all"}, {"USE", "42000", "unknown"}},
       "Cannot create database OVT,no room at all"},
      {"database not selectable", {{"USE", "HY000", "denied"}},
       "Cannot issue \"use\" command for database OVT,denied"},
      {"table not creatable",
       {{"CREATE TABLE", "HY000", "disk full"}, {"SELECT", "42S02", "no table"}},
       "Cannot create table log,disk full"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TFakeSource source;
    source.failures = c.failures;
    auto log = MakeLog(source);
    EXPECT_EQ(ThrownText([&] { log->CreateLogDatabase(); }), c.expected);
    EXPECT_FALSE(log->IsConnected());
    EXPECT_EQ(source.calls.back(), "close");
    source.calls.clear();
    log->InsertLogLine("t", "o", "a", "m");
    EXPECT_TRUE(source.calls.empty());
  }
}

TEST(TTavrixLogODBCTest, DatabaseNameThatIsNoIdentifierRunsNoStatement) {
  for (const char* name : {"OVT;DROP", "OVT; DROP DATABASE mysql", "", "a`b"}) {
    SCOPED_TRACE(name);
    TFakeSource source;
    auto log = MakeLog(source);
    log->SetDatabase(name);
    const std::string text = ThrownText([&] { log->CreateLogDatabase(); });
    EXPECT_EQ(text.rfind(std::string("Cannot create database ") + name + ",", 0), 0u) << text;
    EXPECT_TRUE(source.Statements().empty());
    EXPECT_FALSE(log->IsConnected());
  }
}

TEST(TTavrixLogODBCTest, DataSourceThatIsNoNameIsNotOpened) {
  for (const char* name : {"", "Default;DATABASE=/tmp/x", "{Default}", "a=b", "x\ny",
                           "a-name-longer-than-thirty-two-chars"}) {
    SCOPED_TRACE(name);
    TFakeSource source;
    auto log = MakeLog(source);
    log->SetDataSource(name);
    EXPECT_EQ(ThrownText([&] { log->CreateLogDatabase(); }),
              std::string("Cannot open datasource ") + name);
    EXPECT_TRUE(source.calls.empty());
  }
  for (const char* good : {"Default", "My Source", "Server1", "logs_2026"}) {
    EXPECT_TRUE(TTavrixLogODBC::IsDataSourceName(good)) << good;
  }
}

TEST(TTavrixLogODBCTest, OpenFailuresNameTheReasonWithoutThePassword) {
  static const struct {
    int failOpenFrom;
    const char* expected;
  } kCases[] = {
      {0, "Cannot open datasource [x] login failed for DSN=Logs;UID={u};PWD={***} or ***"},
      {1, "Cannot open datasource, [x] login failed for DSN=Logs;UID={u};PWD={***} or ***"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failOpenFrom);
    TFakeSource source;
    source.failOpenFrom = c.failOpenFrom;
    source.openErrorText = "[x] login failed\nfor DSN=Logs;UID={u};PWD={S3c}}r;t} or S3c}r;t";
    auto log = MakeLog(source);
    log->SetDataSource("Logs");
    log->SetUser("u");
    log->SetPassword("S3c}r;t");
    EXPECT_EQ(ThrownText([&] { log->CreateLogDatabase(); }), c.expected);
    EXPECT_FALSE(log->IsConnected());
  }
}

TEST(TTavrixLogODBCTest, InsertsCutTheirValuesAndBindThem) {
  TFakeSource source;
  source.dbmsName = "SQLite";
  auto log = MakeLog(source);
  log->InsertLogLine("t", "o", "a", "before the start");
  EXPECT_TRUE(source.calls.empty());
  log->CreateLogDatabase();
  source.calls.clear();

  const std::string object70(70, 'o');
  const std::string message300(300, 'm');
  // A two-byte character across the cut is dropped whole.
  const std::string accented = std::string(63, 'x') + "\xC3\xA9";
  log->InsertLogLine("2026/01/02 03:04:05", object70.c_str(), accented.c_str(),
                     message300.c_str());
  log->InsertLogLine("t", "SYSTEM", "", "it's \"quoted\"; DROP TABLE log");
  const std::vector<std::string> expected = {
      std::string(kInsert) + "; | 2026/01/02 03:04:05 | " + std::string(64, 'o') + " | " +
          std::string(63, 'x') + " | " + std::string(255, 'm'),
      std::string(kInsert) + "; | t | SYSTEM |  | it's \"quoted\"; DROP TABLE log"};
  EXPECT_EQ(source.Statements(), expected);
}

TEST(TTavrixLogODBCTest, InsertFailuresThrowTheirTexts) {
  static const struct {
    const char* prefix;
    const char* expected;
  } kCases[] = {
      {"INSERT", "Cannot insert record into table log, gone away"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.prefix);
    TFakeSource source;
    auto log = MakeLog(source);
    log->CreateLogDatabase();
    source.failures = {{c.prefix, "08S01", "gone\naway"}};
    EXPECT_EQ(ThrownText([&] { log->InsertLogLine("t", "o", "a", "m"); }), c.expected);
  }
}

TEST(TTavrixLogODBCTest, TheKeptConnectionSelectsItsDatabaseOnce) {
  TFakeSource source;
  auto log = MakeLog(source);
  log->CreateLogDatabase();
  ASSERT_FALSE(source.Statements().empty());
  EXPECT_EQ(source.Statements().back(), "USE OVT;");
  // The settings page stores a new name before it prepares again: the rows go on into the
  // database the open connection selected, and no row sends a USE of its own.
  log->SetDatabase("X;DROP");
  source.calls.clear();
  log->InsertLogLine("t", "o", "a", "m");
  log->InsertLogLine("t", "o", "a", "n");
  EXPECT_EQ(source.Statements(), (std::vector<std::string>{std::string(kInsert) + "; | t | o | a | m",
                                                           std::string(kInsert) + "; | t | o | a | n"}));
}

TEST(TTavrixLogODBCTest, SettingsBlockSurvivesSaveAndLoad) {
  TTempDir dir;
  const std::string path = dir.File("settings.dat");
  TTavrixLogODBC saved;
  saved.SetDataSourceNameText("shown");
  saved.SetUser("admin");
  saved.SetPassword("p;w}d");
  saved.SetDatabase("LOGS");
  saved.SetDataSource("Server");
  WriteBlockFile(path, [&](TDataFile& file) {
    saved.SaveSettings(file);
    PutText(file, "OTHER", "x");
  });
  EXPECT_EQ(BlockKeys(path, "TAVRIX_LOGODBC"),
            (std::vector<std::string>{"TAVRIXLOGDSN", "TAVRIXLOGUSR", "TAVRIXLOGPASS",
                                      "TAVRIXLOGDBNM", "TAVRIXLOGDSOUR"}));

  TDataFile file;
  ASSERT_TRUE(OpenBlockFile(file, path, "TAVRIX_LOGODBC"));
  TTavrixLogODBC loaded;
  loaded.LoadSettings(file);
  EXPECT_EQ(file.GetNext(), "OTHER");
  EXPECT_EQ(loaded.GetDataSourceNameText(), "shown");
  EXPECT_EQ(loaded.GetUser(), "admin");
  EXPECT_EQ(loaded.GetDatabase(), "LOGS");
  EXPECT_EQ(loaded.GetDataSource(), "Server");
  EXPECT_EQ(loaded.GetConnectString(), "DSN=Server;UID={admin};PWD={p;w}}d}");
}

TEST(TTavrixLogODBCTest, FailedStartIsLoggedWithoutThePasswordAndSwitchesOff) {
  TFakeSource source;
  source.failOpenFrom = 0;
  source.openErrorText = "refused: PWD={pa;ss}}word}";
  auto log = MakeLog(source);
  log->SetUser("u");
  log->SetPassword("pa;ss}word");
  const std::string line = TOdbcTestFolder::FailedStartLine(*log);
  EXPECT_EQ(line.rfind("Cannot not start ODBC log. Cannot open datasource refused", 0), 0u)
      << line;
  EXPECT_EQ(line.find("pa;ss"), std::string::npos) << line;
  EXPECT_EQ(line.find("word"), std::string::npos) << line;
}

// --- the SQLite data source "Default" of the root folder ----------------------------------

struct TStoredRow {
  std::string time, object, agent, message;
};

std::vector<TStoredRow> ReadRows(const std::string& database) {
  std::vector<TStoredRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT TimeCreated, Object, Agent, Message FROM log ORDER BY rowid",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    const auto text = [&](int column) {
      const unsigned char* value = sqlite3_column_text(stmt, column);
      return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : "<null>";
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back({text(0), text(1), text(2), text(3)});
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

TEST(TTavrixLogODBCTest, SqliteDefaultSourceKeepsItsTableAcrossStarts) {
  const TTempDir& dir = TOdbcTestFolder::Get();
  std::filesystem::remove(dir.File(TTavrixLogODBC::kDefaultDatabaseFile));
  const std::string object70(70, 'o');
  const std::string message300(300, 'm');
  {
    TTavrixLogODBC first(TString(dir.Path()));
    ASSERT_NO_THROW(first.CreateLogDatabase());
    EXPECT_TRUE(first.IsConnected());
    EXPECT_EQ(first.GetDbmsName(), "SQLite");
    first.InsertLogLine("2026/12/14 20:00:00", "SYSTEM", "", message300.c_str());
  }
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("odbc.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  {
    TTavrixLogODBC second(TString(dir.Path()));
    try {
      second.CreateLogDatabase();
    } catch (const TException& e) {
      FAIL() << e.GetText().Str();
    }
    second.InsertLogLine("2026/12/14 20:00:01", object70.c_str(), "Ping", "it's down; 'x'");
  }
  const std::vector<TStoredRow> rows = ReadRows(dir.File(TTavrixLogODBC::kDefaultDatabaseFile));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].time, "2026/12/14 20:00:00");
  EXPECT_EQ(rows[0].object, "SYSTEM");
  EXPECT_EQ(rows[0].agent, "");
  EXPECT_EQ(rows[0].message, std::string(255, 'm'));
  EXPECT_EQ(rows[1].object, std::string(64, 'o'));
  EXPECT_EQ(rows[1].agent, "Ping");
  EXPECT_EQ(rows[1].message, "it's down; 'x'");
}

TEST(TTavrixLogODBCTest, MissingDataSourceFailsWithTheDriverManagersText) {
  const TTempDir& dir = TOdbcTestFolder::Get();
  TTavrixLogODBC log(TString(dir.Path()));
  log.SetDataSource("Nowhere");
  const std::string text = ThrownText([&] { log.CreateLogDatabase(); });
  EXPECT_EQ(text.rfind("Cannot open datasource [unixODBC][Driver Manager]", 0), 0u) << text;
  EXPECT_FALSE(log.IsConnected());
}

}  // namespace
}  // namespace ov
