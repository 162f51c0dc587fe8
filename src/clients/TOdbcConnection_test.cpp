// TOdbcConnection over a connection of the test's own: the connect string, the statement
// adjustment by DBMS name, error texts and the order of open and close.
#include "clients/TOdbcConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ov {
namespace {

struct TScript {
  std::string dbmsName = "SQLite";
  std::string failText;  // statements fail with it when set
  bool failOpen = false;
  std::vector<std::string> calls;
};

class TScriptedConnection final : public platform::OdbcConnection {
 public:
  explicit TScriptedConnection(TScript& script) : m_script(script) {}
  platform::OdbcError Open(const std::string& connectString,
                           std::chrono::seconds loginTimeout) override {
    m_script.calls.push_back("open " + connectString + " within " +
                             std::to_string(loginTimeout.count()));
    m_open = !m_script.failOpen;
    return m_open ? platform::OdbcError()
                  : platform::OdbcError("28000", "[drv] denied\nPWD={p}}w} p}w", -1);
  }
  void Close() override {
    m_script.calls.push_back("close");
    m_open = false;
  }
  bool IsOpen() const override { return m_open; }
  platform::OdbcError GetDbmsName(std::string* name) override {
    *name = m_script.dbmsName;
    return platform::OdbcError();
  }
  platform::OdbcError Execute(const std::string& statement,
                              const std::vector<std::string>&) override {
    m_script.calls.push_back("exec [" + statement + "]");
    if (!m_script.failText.empty()) return platform::OdbcError("42000", m_script.failText);
    return platform::OdbcError();
  }
  platform::OdbcError QueryFirstValue(const std::string&, std::chrono::seconds,
                                      platform::OdbcValue* value) override {
    *value = platform::OdbcValue();
    return platform::OdbcError();
  }

 private:
  TScript& m_script;
  bool m_open = false;
};

std::unique_ptr<TOdbcConnection> MakeConnection(TScript& script) {
  return std::make_unique<TOdbcConnection>(
      [&script] { return std::make_unique<TScriptedConnection>(script); });
}

TEST(TOdbcConnectionTest, ConnectStringCarriesTheLogonOnlyWhenBothAreSet) {
  static const struct {
    const char* user;
    const char* password;
    const char* expected;
  } kCases[] = {
      {"", "", "DSN=Reports"},
      {"admin", "", "DSN=Reports"},
      {"", "secret", "DSN=Reports"},
      {"admin", "se;c}ret", "DSN=Reports;UID={admin};PWD={se;c}}ret}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    TScript script;
    auto connection = MakeConnection(script);
    ASSERT_TRUE(connection->Open("Reports", "second", c.user, c.password));
    EXPECT_EQ(connection->BuildConnectString(), c.expected);
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.calls[0], std::string("open ") + c.expected + " within 15");
    EXPECT_EQ(connection->GetSecondName(), "second");
    EXPECT_EQ(connection->GetDbmsName(), "SQLite");
  }
}

TEST(TOdbcConnectionTest, AccessLosesTheTrailingSemicolonOthersOnlyTheBlanks) {
  static const struct {
    const char* dbms;
    const char* statement;
    const char* sent;
  } kCases[] = {
      {"ACCESS", "INSERT INTO t VALUES (1); ", "INSERT INTO t VALUES (1)"},
      {"access", "DELETE FROM t;\r\n", "DELETE FROM t"},
      {"ACCESS", "DELETE FROM t; -- x", "DELETE FROM t; -- x"},
      {"ACCESS", "DELETE FROM t", "DELETE FROM t"},
      {"MariaDB", "INSERT INTO t VALUES (1); ", "INSERT INTO t VALUES (1);"},
      {"SQLite", "DELETE FROM t;\t", "DELETE FROM t;"},
      {"Microsoft Access", "DELETE FROM t;", "DELETE FROM t;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.dbms) + " " + c.statement);
    TScript script;
    script.dbmsName = c.dbms;
    auto connection = MakeConnection(script);
    ASSERT_TRUE(connection->Open("Reports", "", "", ""));
    EXPECT_TRUE(connection->Execute(c.statement));
    EXPECT_EQ(script.calls.back(), std::string("exec [") + c.sent + "]");
    EXPECT_EQ(connection->GetErrorText(), "");
  }
}

TEST(TOdbcConnectionTest, FailuresGiveOneLineWithoutThePassword) {
  TScript script;
  script.failOpen = true;
  auto connection = MakeConnection(script);
  EXPECT_FALSE(connection->Open("Reports", "", "u", "p}w"));
  EXPECT_FALSE(connection->IsConnected());
  EXPECT_EQ(connection->GetErrorText(), "[drv] denied PWD={***} ***");

  script.failOpen = false;
  script.failText = "syntax error\nnear \"x\"\r\nat line 1";
  ASSERT_TRUE(connection->Open("Reports", "", "u", "p}w"));
  EXPECT_EQ(connection->GetErrorText(), "");
  EXPECT_FALSE(connection->Execute("x"));
  EXPECT_EQ(connection->GetErrorText(), "syntax error near \"x\"  at line 1");
  // Every operation starts with an empty error text.
  script.failText = "";
  EXPECT_TRUE(connection->Execute("SELECT 1"));
  EXPECT_EQ(connection->GetErrorText(), "");
}

TEST(TOdbcConnectionTest, OpenOnAnOpenConnectionClosesItFirst) {
  TScript script;
  auto connection = MakeConnection(script);
  ASSERT_TRUE(connection->Open("First", "", "", ""));
  connection->SetLoginTimeout(std::chrono::seconds(4));
  ASSERT_TRUE(connection->Open("Second", "", "", ""));
  EXPECT_TRUE(connection->Close());
  EXPECT_TRUE(connection->Close());
  EXPECT_FALSE(connection->IsConnected());
  const std::vector<std::string> expected = {"open DSN=First within 15", "close",
                                             "open DSN=Second within 4", "close"};
  EXPECT_EQ(script.calls, expected);
  EXPECT_FALSE(connection->Execute("SELECT 1"));
  EXPECT_EQ(connection->GetErrorText(), "Connection not open");
}

TEST(TOdbcConnectionTest, NamesThatWouldAddAttributesNeverReachTheDriver) {
  for (const char* name : {"x;DRIVER=SQLite3", "", "{Reports}", "a=b", "x\ny"}) {
    SCOPED_TRACE(name);
    TScript script;
    auto connection = MakeConnection(script);
    EXPECT_FALSE(connection->Open(name, "", "", ""));
    EXPECT_EQ(connection->GetErrorText().Str(), std::string("Not a valid data source name: ") + name);
    EXPECT_TRUE(script.calls.empty());
  }
}

}  // namespace
}  // namespace ov
