#include "platform/OdbcConnection.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "testing/TTempDir.h"

namespace ov::platform {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The driver manager caches odbc.ini by file name, so every test that connects uses this one
// folder of the process.
const TTempDir& ProcessFolder() {
  static const TTempDir folder;
  return folder;
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(OdbcConnectionTest, ConfigFolderGetsPrivateFilesWithTheDefaultSource) {
  TTempDir dir;
  const std::string database = dir.File("log.db");
  ASSERT_FALSE(UseOdbcConfigFolder(dir.Path(), database));

  EXPECT_EQ(ModeOf(dir.File("odbc.ini")), 0600u);
  EXPECT_EQ(ModeOf(dir.File("odbcinst.ini")), 0600u);
  const std::string sources = ReadText(dir.File("odbc.ini"));
  EXPECT_NE(sources.find("[Default]\n"), std::string::npos);
  EXPECT_NE(sources.find("Driver=SQLite3\n"), std::string::npos);
  EXPECT_NE(sources.find("Database=" + database + "\n"), std::string::npos);
  const std::string drivers = ReadText(dir.File("odbcinst.ini"));
  EXPECT_NE(drivers.find("[SQLite3]\nDriver=/"), std::string::npos) << drivers;
  EXPECT_NE(drivers.find("libsqlite3odbc.so\nDontDLClose=1\n"), std::string::npos) << drivers;
  EXPECT_EQ(std::string(std::getenv("ODBCSYSINI")), dir.Path());
  EXPECT_EQ(std::string(std::getenv("ODBCINI")), dir.File("odbc.ini"));
}

TEST(OdbcConnectionTest, ConfigFilesOfTheUserAreKept) {
  TTempDir dir;
  std::ofstream(dir.File("odbc.ini")) << "[Mine]\nDriver=SQLite3\n";
  ASSERT_FALSE(UseOdbcConfigFolder(dir.Path(), dir.File("log.db")));
  EXPECT_EQ(ReadText(dir.File("odbc.ini")), "[Mine]\nDriver=SQLite3\n");
}

TEST(OdbcConnectionTest, UnknownDataSourceFailsWithTheDriverManagersState) {
  const TTempDir& dir = ProcessFolder();
  ASSERT_FALSE(UseOdbcConfigFolder(dir.Path(), dir.File("log.db")));
  auto connection = OdbcConnection::Create();
  const OdbcError e = connection->Open("DSN=NoSuchSource", std::chrono::seconds(5));
  ASSERT_TRUE(e);
  EXPECT_NE(e.States().find("IM002"), std::string::npos) << e.States();
  EXPECT_NE(e.Text().find("Data source name not found"), std::string::npos) << e.Text();
  EXPECT_FALSE(connection->IsOpen());
  std::string name;
  EXPECT_TRUE(connection->GetDbmsName(&name));
  EXPECT_TRUE(connection->Execute("SELECT 1", {}));
}

TEST(OdbcConnectionTest, SqliteSourceRunsStatementsWithBoundValues) {
  const TTempDir& dir = ProcessFolder();
  ASSERT_FALSE(UseOdbcConfigFolder(dir.Path(), dir.File("log.db")));
  std::filesystem::remove(dir.File("log.db"));
  auto connection = OdbcConnection::Create();
  const OdbcError opened = connection->Open("DSN=Default", std::chrono::seconds(5));
  ASSERT_FALSE(opened) << opened.Text();
  ASSERT_TRUE(connection->IsOpen());
  std::string name;
  ASSERT_FALSE(connection->GetDbmsName(&name));
  EXPECT_EQ(name, "SQLite");

  ASSERT_FALSE(connection->Execute("CREATE TABLE t (a char(10), b char(10));", {}));
  const OdbcError inserted =
      connection->Execute("INSERT INTO t (a, b) VALUES (?, ?);", {"it's", ""});
  EXPECT_FALSE(inserted) << inserted.Text();
  EXPECT_FALSE(connection->Execute("SELECT a FROM t WHERE a = 'it''s'", {}));

  const OdbcError bad = connection->Execute("NOT A STATEMENT", {});
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad.States().empty());
  EXPECT_FALSE(bad.Text().empty());

  connection->Close();
  EXPECT_FALSE(connection->IsOpen());
  struct stat info {};
  EXPECT_EQ(::stat(dir.File("log.db").c_str(), &info), 0);
}

TEST(OdbcConnectionTest, FirstValueOfAQueryByColumnType) {
  const TTempDir& dir = ProcessFolder();
  ASSERT_FALSE(UseOdbcConfigFolder(dir.Path(), dir.File("log.db")));
  std::filesystem::remove(dir.File("log.db"));
  auto connection = OdbcConnection::Create();
  ASSERT_FALSE(connection->Open("DSN=Default", std::chrono::seconds(5)));
  ASSERT_FALSE(connection->Execute(
      "CREATE TABLE v (b BIT, t TINYINT, s SMALLINT, i INTEGER, g BIGINT, r REAL, d DOUBLE, "
      "n NUMERIC(10,2), c VARCHAR(20), x TEXT, z DATE, e INTEGER)",
      {}));
  ASSERT_FALSE(connection->Execute(
      "INSERT INTO v VALUES (1, 5, -7, -1, 5000000000, 1.5, 2.25, 3.5, 'abc', ?, "
      "'2026-12-15', NULL)",
      {std::string(10000, 'x')}));

  using Kind = OdbcValue::Kind;
  static const struct {
    const char* column;
    Kind kind;
    int64_t integer;
    double real;
    size_t textSize;
  } kCases[] = {
      {"b", Kind::kBoolean, 1, 0, 0},       {"t", Kind::kInteger, 5, 0, 0},
      {"s", Kind::kInteger, -7, 0, 0},      {"i", Kind::kInteger, -1, 0, 0},
      {"g", Kind::kInteger, 5000000000, 0, 0}, {"r", Kind::kFloat, 0, 1.5, 0},
      {"d", Kind::kFloat, 0, 2.25, 0},      {"n", Kind::kFloat, 0, 3.5, 0},
      {"c", Kind::kString, 0, 0, 3},        {"x", Kind::kString, 0, 0, 10000},
      {"z", Kind::kUnsupported, 0, 0, 0},   {"e", Kind::kNull, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.column);
    OdbcValue value;
    const OdbcError e = connection->QueryFirstValue(
        std::string("SELECT ") + c.column + " FROM v", std::chrono::seconds(30), &value);
    ASSERT_FALSE(e) << e.Text();
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.integer, c.integer);
    EXPECT_EQ(value.real, c.real);
    EXPECT_EQ(value.text.size(), c.textSize);
  }
  OdbcValue value;
  ASSERT_FALSE(connection->QueryFirstValue("SELECT c FROM v", OdbcConnection::kQueryTimeout,
                                           &value));
  EXPECT_EQ(value.text, "abc");
  ASSERT_FALSE(connection->QueryFirstValue("SELECT c FROM v WHERE 1 = 0",
                                           OdbcConnection::kQueryTimeout, &value));
  EXPECT_EQ(value.kind, OdbcValue::Kind::kNone);
  ASSERT_FALSE(connection->QueryFirstValue("UPDATE v SET c = 'abc' WHERE 1 = 0",
                                           OdbcConnection::kQueryTimeout, &value));
  EXPECT_EQ(value.kind, OdbcValue::Kind::kNone);
  const OdbcError bad =
      connection->QueryFirstValue("SELECT nothing FROM nowhere", OdbcConnection::kQueryTimeout,
                                  &value);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad.ReturnCode(), -1);
  EXPECT_FALSE(bad.Text().empty());
  connection->Close();
  EXPECT_TRUE(connection->QueryFirstValue("SELECT 1", OdbcConnection::kQueryTimeout, &value));
}

TEST(OdbcConnectionTest, ConnectStringsAndDataSourceNames) {
  static const struct {
    const char* source;
    const char* user;
    const char* password;
    const char* expected;
  } kCases[] = {
      {"Agent db", "", "", "DSN=Agent db"},
      {"Agent db", "nobody", "", "DSN=Agent db"},
      {"Agent db", "", "pw", "DSN=Agent db"},
      {"Reports", "{u}", "a;DRIVER=b}", "DSN=Reports;UID={{u}}};PWD={a;DRIVER=b}}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(MakeOdbcConnectString(c.source, c.user, c.password), c.expected);
    EXPECT_TRUE(IsSafeOdbcLogon(c.source, c.user, c.password));
  }
  for (const char* name : {"", "x;DRIVER=SQLite3", "{Default}", "a=b", "x\ny", "tab\tname",
                           "a-name-longer-than-thirty-two-chars"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsOdbcDataSourceName(name));
    EXPECT_FALSE(IsSafeOdbcLogon(name, "", ""));
  }
  EXPECT_FALSE(IsSafeOdbcLogon("Default", std::string("u\0x", 3), "p"));
  EXPECT_FALSE(IsSafeOdbcLogon("Default", "u", std::string("p\0;DRIVER=x", 12)));
}

TEST(OdbcConnectionTest, ErrorLinesHideTheSecret) {
  const OdbcError error("28000", "[x] login failed\nfor PWD={S3c}}r;t} or S3c}r;t\r\nend");
  EXPECT_EQ(OdbcErrorLine(error, "S3c}r;t"), "[x] login failed for PWD={***} or ***  end");
  EXPECT_EQ(OdbcErrorLine(error, ""), "[x] login failed for PWD={S3c}}r;t} or S3c}r;t  end");
  EXPECT_EQ(error.ReturnCode(), -1);
  EXPECT_EQ(OdbcError().ReturnCode(), 0);
}

}  // namespace
}  // namespace ov::platform
