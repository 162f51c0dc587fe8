// The ODBC log against a real MariaDB server, started by each test on a private socket.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/TTavrixLogODBC.h"
#include "foundation/TException.h"
#include "testing/TMariaDbPeer.h"
#include "testing/TOdbcTestFolder.h"

namespace ov {
namespace {

class TTavrixLogODBCPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_peer = std::make_unique<TMariaDbPeer>(OV_BINARY_DIR + "/peers/mariadb-template");
    ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
    // A data source of this server beside the default one, under a name of its own (the
    // driver manager remembers what it read); the log makes odbcinst.ini.
    m_source = TOdbcTestFolder::AddMariaDbSource(m_peer->GetSocket());
  }

  std::unique_ptr<TTavrixLogODBC> MakeLog() const {
    auto log = std::make_unique<TTavrixLogODBC>(TString(TOdbcTestFolder::Get().Path()));
    log->SetDataSource(TString(m_source));
    return log;
  }

  std::string Query(const std::string& sql) const {
    std::string rows;
    const platform::Error e = m_peer->Query(sql, &rows);
    EXPECT_FALSE(e) << e.Text();
    return rows;
  }

  static std::string Prepare(TTavrixLogODBC& log) {
    try {
      log.CreateLogDatabase();
    } catch (const TException& e) {
      return e.GetText().Str();
    }
    return "";
  }

  std::string m_source;
  std::unique_ptr<TMariaDbPeer> m_peer;
};

TEST_F(TTavrixLogODBCPeerTest, TableIsCreatedOnTheFirstStartAndReusedOnTheSecond) {
  {
    auto first = MakeLog();
    ASSERT_EQ(Prepare(*first), "");
    EXPECT_TRUE(first->IsConnected());
    EXPECT_EQ(first->GetDbmsName(), "MariaDB");
    first->InsertLogLine("2026/12/14 20:00:00", "SYSTEM", "", std::string(300, 'm').c_str());
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables "
                  "WHERE table_schema = 'OVT' AND table_name = 'log'"),
            "1\n");
  {
    auto second = MakeLog();
    ASSERT_EQ(Prepare(*second), "");
    EXPECT_TRUE(second->IsConnected());
    second->InsertLogLine("2026/12/14 20:00:01", std::string(70, 'o').c_str(), "Ping",
                          "it's down; 'x' \\ \"y\"");
  }
  EXPECT_EQ(Query("SELECT TimeCreated, Object, Agent, CHAR_LENGTH(Message) FROM OVT.log "
                  "ORDER BY TimeCreated"),
            "2026/12/14 20:00:00\tSYSTEM\t\t255\n2026/12/14 20:00:01\t" + std::string(64, 'o') +
                "\tPing\t20\n");
  EXPECT_EQ(Query("SELECT Message FROM OVT.log WHERE Agent = 'Ping'"),
            "it's down; 'x' \\ \"y\"\n");
}

TEST_F(TTavrixLogODBCPeerTest, PasswordWithSemicolonAndBraceConnectsThroughBraces) {
  const std::string password = "p;w}d=1{";
  Query("CREATE USER 'ov'@'localhost' IDENTIFIED BY 'p;w}d=1{'; "
        "GRANT ALL ON *.* TO 'ov'@'localhost';");
  auto log = MakeLog();
  log->SetUser("ov");
  log->SetPassword(TString(password));
  log->SetDatabase("OVLOG");
  ASSERT_EQ(Prepare(*log), "");
  log->InsertLogLine("2026/12/14 20:00:00", "SYSTEM", "", "through braces");
  EXPECT_EQ(Query("SELECT Message FROM OVLOG.log"), "through braces\n");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'ov'"),
            "1\n");

  // A wrong password: the start fails, is logged, and no log line holds the password.
  auto refused = MakeLog();
  refused->SetUser("ov");
  refused->SetPassword("x;Wrong}pw");
  const std::string line = TOdbcTestFolder::FailedStartLine(*refused);
  EXPECT_EQ(line.rfind("Cannot not start ODBC log. Cannot open datasource ", 0), 0u) << line;
  EXPECT_NE(line.find("Access denied"), std::string::npos) << line;
  EXPECT_EQ(line.find("Wrong"), std::string::npos) << line;
}

TEST_F(TTavrixLogODBCPeerTest, DatabaseNameThatIsNoIdentifierCreatesNothing) {
  const std::string before = Query("SHOW DATABASES");
  auto log = MakeLog();
  log->SetDatabase("OVT;DROP");
  const std::string text = Prepare(*log);
  EXPECT_EQ(text.rfind("Cannot create database OVT;DROP,", 0), 0u) << text;
  EXPECT_FALSE(log->IsConnected());
  EXPECT_EQ(Query("SHOW DATABASES"), before);
}

}  // namespace
}  // namespace ov
