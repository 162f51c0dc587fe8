#include "platform/OdbcConnection.h"

#include <sys/stat.h>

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
  const OdbcError e = connection->Open("DSN=NoSuchSource");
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
  const OdbcError opened = connection->Open("DSN=Default");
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

}  // namespace
}  // namespace ov::platform
