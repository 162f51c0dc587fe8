// The ODBC agent against real drivers: the SQLite driver over the test folder's "Default"
// data source and the MariaDB driver on a private server, each holding the same table filled
// through the ODBC layer. Values come back through the recording statistics fake.
#include "agents/TODBCPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/OdbcConnection.h"
#include "testing/TAgentTestBase.h"
#include "testing/TMariaDbPeer.h"
#include "testing/TOdbcTestFolder.h"

namespace ov {
namespace {

enum class TDriver { kSqlite, kMariaDb };

class TODBCPluginPeerTest : public TAgentTestBase,
                            public ::testing::WithParamInterface<TDriver> {
 protected:
  void SetUp() override {
    TOdbcTestFolder::Use();
    if (GetParam() == TDriver::kSqlite) {
      std::filesystem::remove(TOdbcTestFolder::Get().File("odbclog.db"));
      m_source = "Default";
    } else {
      m_peer = std::make_unique<TMariaDbPeer>(OV_BINARY_DIR + "/peers/mariadb-template");
      ASSERT_TRUE(m_peer->IsRunning()) << m_peer->GetStartError();
      ASSERT_FALSE(m_peer->Query("CREATE DATABASE agent"));
      m_source = TOdbcTestFolder::AddMariaDbSource(m_peer->GetSocket(), "agent");
    }
    auto connection = platform::OdbcConnection::Create();
    const platform::OdbcError opened =
        connection->Open("DSN=" + m_source, std::chrono::seconds(10));
    ASSERT_FALSE(opened) << opened.Text();
    for (const char* statement : {
             "CREATE TABLE t (s VARCHAR(20), n INTEGER, tiny TINYINT, z INTEGER, d DATE)",
             "INSERT INTO t VALUES ('up', 1, 5, NULL, '2026-12-15')",
             "INSERT INTO t VALUES ('later', 2, 6, NULL, '2026-12-16')"}) {
      const platform::OdbcError e = connection->Execute(statement, {});
      ASSERT_FALSE(e) << statement << ": " << e.Text();
    }
  }

  std::unique_ptr<TODBCPlugin> MakeAgent(const char* query, const char* compare = "",
                                         int operation = TValueComparison::kEqual) {
    std::unique_ptr<TTavrixPlugin> made = Make("TODBCPlugin", 0);
    auto agent = std::unique_ptr<TODBCPlugin>(dynamic_cast<TODBCPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetDSN(TString(m_source));
    agent->SetQuery(query);
    agent->GetComparison().SetCompareValue(compare);
    agent->GetComparison().SetOperation(static_cast<uint16_t>(operation));
    return agent;
  }

  // The values parameter 17 stored since the last call.
  std::vector<std::string> StoredValues() {
    std::vector<std::string> values;
    for (const std::string& call : m_recorder.GetCallsStartingWith("series ")) {
      const size_t at = call.find("/17: store ");
      if (at != std::string::npos) values.push_back(call.substr(call.rfind(' ') + 1));
    }
    m_recorder.Clear();
    return values;
  }

  std::string m_source;
  std::unique_ptr<TMariaDbPeer> m_peer;
};

using Values = std::vector<std::string>;

TEST_P(TODBCPluginPeerTest, QueriesComparisonsAndTheirStoredValues) {
  static const struct {
    const char* query;
    const char* compare;
    int operation;
    bool failIfNoRows;
    bool passes;
    const char* text;  // "#n": language text n
    Values stored;
  } kCases[] = {
      {"", "", 0, false, true, "#493", {}},
      {"", "5", 0, true, true, "#493", {}},
      {"SELECT s FROM t ORDER BY n", "up", 0, false, true, "Returned value: up\n", {"1"}},
      {"SELECT s FROM t ORDER BY n", "down", 0, false, false,
       "Returned string \"up\" is not identical to compare value \"down\"", {"1"}},
      {"SELECT s FROM t WHERE n = 0", "", 0, false, true, "#493", {}},
      {"SELECT s FROM t WHERE n = 0", "up", 0, true, false, "No rows returned", {"-10000"}},
      {"SELECT z FROM t", "1", 0, false, false, "Unsupported return value", {"-10000"}},
      {"SELECT z FROM t", "", 0, false, true, "Returned value: \n", {"0"}},
      {"SELECT d FROM t ORDER BY n", "1", 0, false, false, "Unsupported return value",
       {"-10000"}},
      {"SELECT COUNT(*) FROM t", "1", TValueComparison::kGreater, false, true,
       "Returned value: 2\n", {"2"}},
      {"SELECT COUNT(*) FROM t", "2", TValueComparison::kGreater, false, false,
       "Returned result 2 is less or equal to compare value 2", {"2"}},
      {"SELECT tiny FROM t ORDER BY n", "", 0, false, true, "Returned value: 5\n", {"5"}},
      {"SELECT tiny FROM t ORDER BY n", "6", TValueComparison::kLess, false, true,
       "Returned value: 5\n", {"5"}},
      {"SELECT n - 2 FROM t ORDER BY n", "5", TValueComparison::kLess, false, true,
       "Returned value: -1\n", {"-1"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.query) + " / " + c.compare);
    auto agent = MakeAgent(c.query, c.compare, c.operation);
    agent->SetFailIfNoRows(c.failIfNoRows);
    m_recorder.Clear();
    EXPECT_EQ(agent->Test(true), c.passes);
    const TString expected = c.text[0] == '#' ? Text(std::stoul(c.text + 1)) : TString(c.text);
    EXPECT_EQ(agent->GetResultText(), expected);
    EXPECT_EQ(StoredValues(), c.stored);
    EXPECT_EQ(agent->GetErrorLogCount(), c.passes ? 0 : 1);
  }
}

TEST_P(TODBCPluginPeerTest, DataSourcesThatCannotBeReached) {
  // A user without a password sends neither: the data source's own logon applies.
  auto agent = MakeAgent("SELECT s FROM t ORDER BY n");
  agent->SetUserName("nobody");
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().CStr();
  EXPECT_EQ(agent->GetResultText(), "Returned value: up\n");
  EXPECT_EQ(StoredValues(), Values{"1"});

  agent = MakeAgent("");
  agent->SetDSN("NoSuchSource");
  EXPECT_FALSE(agent->Test(true));
  const std::string text = agent->GetResultText().Str();
  EXPECT_NE(text.find("Data source name not found"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 5), " (-1)") << text;
  EXPECT_EQ(StoredValues(), Values{"-10000"});

  // Another driver named in the data source is never loaded: the name is refused first.
  agent = MakeAgent("SELECT 1");
  agent->SetDSN(TString(m_source + ";DRIVER=/nonexistent/libnothing.so"));
  EXPECT_FALSE(agent->Test(false));
  EXPECT_EQ(agent->GetResultText(), Text(TODBCPlugin::kNoConnectionText));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_EQ(StoredValues(), Values{"-10000"});

  agent = MakeAgent("SELECT nothing FROM nowhere");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText().Str().substr(agent->GetResultText().GetLength() - 5), " (-1)")
      << agent->GetResultText().CStr();
}

// SQLite has no users: the log-on with a password is MariaDB's alone.
class TODBCPluginMariaDbPeerTest : public TODBCPluginPeerTest {};

TEST_P(TODBCPluginMariaDbPeerTest, PasswordWithSemicolonAndBraceLogsOn) {
  ASSERT_FALSE(m_peer->Query("CREATE USER 'ov'@'localhost' IDENTIFIED BY 'p;w}d=1{'; "
                             "GRANT SELECT ON agent.* TO 'ov'@'localhost';"));
  auto agent = MakeAgent("SELECT CURRENT_USER()", "ov@localhost");
  agent->SetUserName("ov");
  agent->SetPassword("p;w}d=1{");
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().CStr();
  EXPECT_EQ(agent->GetResultText(), "Returned value: ov@localhost\n");

  agent->SetPassword("x;Wrong}pw");
  EXPECT_FALSE(agent->Test(true));
  const std::string text = agent->GetResultText().Str();
  EXPECT_NE(text.find("Access denied"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wrong"), std::string::npos) << text;
}

std::string DriverName(const ::testing::TestParamInfo<TDriver>& info) {
  return info.param == TDriver::kSqlite ? "Sqlite" : "MariaDb";
}

INSTANTIATE_TEST_SUITE_P(Drivers, TODBCPluginPeerTest,
                         ::testing::Values(TDriver::kSqlite, TDriver::kMariaDb), DriverName);
INSTANTIATE_TEST_SUITE_P(Drivers, TODBCPluginMariaDbPeerTest,
                         ::testing::Values(TDriver::kMariaDb), DriverName);

}  // namespace
}  // namespace ov
