// TOdbcConnection against real drivers: the SQLite driver over a database of the test
// folder's "Default" data source, and the MariaDB driver on a private server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "clients/TOdbcConnection.h"
#include "testing/TMariaDbPeer.h"
#include "testing/TOdbcTestFolder.h"

namespace ov {
namespace {

TEST(TOdbcConnectionPeerTest, SqliteDataSourceTakesStatements) {
  TOdbcTestFolder::Use();
  std::filesystem::remove(TOdbcTestFolder::Get().File("odbclog.db"));
  TOdbcConnection connection;
  ASSERT_TRUE(connection.Open("Default", "", "", "")) << connection.GetErrorText().CStr();
  EXPECT_EQ(connection.GetDbmsName(), "SQLite");
  EXPECT_TRUE(connection.Execute("CREATE TABLE export (name VARCHAR(20)); "));
  EXPECT_TRUE(connection.Execute("INSERT INTO export VALUES ('a');"));
  EXPECT_FALSE(connection.Execute("INSERT INTO nowhere VALUES ('a');"));
  const std::string error = connection.GetErrorText().Str();
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  connection.Close();

  EXPECT_FALSE(connection.Open("NoSuchSource", "", "", ""));
  EXPECT_NE(connection.GetErrorText().Str().find("Data source name not found"),
            std::string::npos)
      << connection.GetErrorText().CStr();
}

TEST(TOdbcConnectionPeerTest, MariaDbPasswordWithSemicolonAndBrace) {
  TMariaDbPeer peer(OV_BINARY_DIR + "/peers/mariadb-template");
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  TOdbcTestFolder::Use();
  const std::string source = TOdbcTestFolder::AddMariaDbSource(peer.GetSocket());
  ASSERT_FALSE(peer.Query("CREATE DATABASE rep; CREATE USER 'ov'@'localhost' IDENTIFIED BY "
                          "'p;w}d=1{'; GRANT ALL ON rep.* TO 'ov'@'localhost';"));
  TOdbcConnection connection;
  ASSERT_TRUE(connection.Open(TString(source), "", "ov", "p;w}d=1{"))
      << connection.GetErrorText().CStr();
  EXPECT_EQ(connection.GetDbmsName(), "MariaDB");
  EXPECT_TRUE(connection.Execute("CREATE TABLE rep.export (name VARCHAR(20));"));
  EXPECT_TRUE(connection.Execute("INSERT INTO rep.export VALUES ('b');  "));
  std::string rows;
  ASSERT_FALSE(peer.Query("SELECT name FROM rep.export", &rows));
  EXPECT_EQ(rows, "b\n");

  EXPECT_FALSE(connection.Open(TString(source), "", "ov", "x;Wrong}pw"));
  const std::string error = connection.GetErrorText().Str();
  EXPECT_NE(error.find("Access denied"), std::string::npos) << error;
  EXPECT_EQ(error.find("Wrong"), std::string::npos) << error;
}

}  // namespace
}  // namespace ov
