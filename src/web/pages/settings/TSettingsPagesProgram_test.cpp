// The program settings pages through a real web server (the page-capture helper) over the
// real core model: every check of the store form and its edge cases, what a store changes in
// the manager, the form's marks and loops, the secrets that never enter the page, the
// refused line breaks, the log targets prepared once, and a store that waits for the syslog
// receiver to stop without holding the objects lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixLogODBC.h"
#include "core/TTavrixSyslogClient.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/FormFields.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr const char* kStore = "settings.tavrix_store.xsi";
constexpr const char* kPage = "settings.tavrix.xsi";

// A data source that answers every statement and counts the tables it was asked to make.
struct TCountingSource {
  std::atomic<int> tablesMade{0};
  std::atomic<int> opens{0};
};
class TCountingConnection final : public platform::OdbcConnection {
 public:
  explicit TCountingConnection(TCountingSource& source) : m_source(source) {}
  platform::OdbcError Open(const std::string&, std::chrono::seconds) override {
    ++m_source.opens;
    m_open = true;
    return platform::OdbcError();
  }
  void Close() override { m_open = false; }
  bool IsOpen() const override { return m_open; }
  platform::OdbcError GetDbmsName(std::string* name) override {
    *name = "SQLite";
    return platform::OdbcError();
  }
  platform::OdbcError Execute(const std::string& statement,
                              const std::vector<std::string>&) override {
    if (statement.rfind("CREATE TABLE", 0) == 0) ++m_source.tablesMade;
    return platform::OdbcError();
  }
  platform::OdbcError QueryFirstValue(const std::string&, std::chrono::seconds,
                                      platform::OdbcValue*) override {
    return platform::OdbcError();
  }

 private:
  TCountingSource& m_source;
  bool m_open = false;
};

class TProgramSettingsPagesTest : public ::testing::Test {
 protected:
  TProgramSettingsPagesTest() : m_model(TModelTestCore::TOptions{false, false, false}) {
    m_model.Factory().comPorts.Add(1);
    m_model.Factory().comPorts.Add(3);
    m_model.Factory().makeOdbcLog = [this](TTavrixCore&) {
      return std::make_unique<TTavrixLogODBC>(
          TString(m_model.Root().Path()),
          [this] { return std::make_unique<TCountingConnection>(m_odbc); });
    };
    m_model.Factory().makeEventLog = [this](TTavrixCore&) {
      return std::make_unique<TTavrixEventLog>(TString(m_model.Root().Path() + "/eventlog"));
    };
    m_model.MakeCore();
    m_module = std::make_unique<TSettingsModule>(m_model.Core().GetPageContext(), 200);
    m_capture.SetSettingsModule(m_module.get());
    m_capture.AddOperator("admin", "pw", 0xFFFFF);
    m_capture.AddOperator("viewer", "pw", 0x4);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }
  ~TProgramSettingsPagesTest() override {
    m_capture.SetSettingsModule(nullptr);
    m_model.DestroyCore();
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& body) { return m_capture.Post(kStore, body, m_admin); }
  // A store that must pass: the redirect home.
  void Store(const std::string& body) {
    const TPageCapture::TPage page = Post(body);
    EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
    EXPECT_EQ(page.location, "index.xsi");
  }
  static std::vector<std::string> Loop(const TPageCapture::TPage& page, const char* loopName,
                                       const char* name) {
    std::vector<std::string> values;
    const TTemplateVariable* loop = page.variables.Find(loopName);
    if (loop == nullptr) return values;
    for (int i = 0; i < loop->GetRowCount(); ++i) {
      const TTemplateVariable* value = loop->GetRow(i).Find(name);
      values.push_back(value != nullptr ? value->GetValue().Str() : "");
    }
    return values;
  }

  TCountingSource m_odbc;
  TModelTestCore m_model;
  std::unique_ptr<TSettingsModule> m_module;
  TPageCapture m_capture;
  std::string m_admin;
};

// Every check of the form, each only when its field is posted; the last failing one speaks.
TEST_F(TProgramSettingsPagesTest, ChecksRefuseTheFormWithTheLastFailingMessage) {
  static const struct {
    const char* fields;  // appended to "lstRefresh=20"
    const char* message;  // empty: stored
  } kCases[] = {
      {"", ""},
      {"&txtSyslogPort=abc", "Invalid Syslog port entered"},
      {"&txtSyslogPort=65536", "Invalid Syslog port entered"},
      {"&txtSyslogPort=%2B514", "Invalid Syslog port entered"},
      {"&txtSyslogPort=%20514", ""},  // this check trims
      {"&txtSyslogPort=", ""},
      {"&txtXMLServerPort=x1", "Invalid XML server port entered"},
      {"&txtXMLServerPort=65536", "Invalid XML server port entered"},
      {"&txtXMLServerPort=", ""},  // stored as 0
      {"&txtDefaultProxyPort=65536", "Invalid Default proxy port entered"},
      {"&txtDefaultProxyPort=", ""},
      {"&txtSyslogServerPort=-1", "Invalid syslog server port entered"},
      {"&txtSyslogServerPort=65535", ""},
      {"&txtSyslogServerPort=0", ""},  // switched off: kept
      {"&chkSyslogServer=on&txtSyslogServerPort=0", "Invalid syslog server port entered"},
      {"&chkSyslogServer=on&txtSyslogServerPort=", "Invalid syslog server port entered"},
      {"&chkSyslogServer=on&txtSyslogServerPort=65536", "Invalid syslog server port entered"},
      {"&chkSyslogServer=on&txtSyslogServerPort=1", ""},
      {"&chkXMLServer=on&txtXMLServerPort=0", "Invalid XML server port entered"},
      {"&chkXMLServer=on&txtXMLServerPort=", "Invalid XML server port entered"},
      {"&chkXMLServer=on&txtXMLServerPort=70000", "Invalid XML server port entered"},
      {"&chkXMLServer=on&txtXMLServerPort=65535", ""},
      {"&txtSyslogServerPTTL=ten", "Invalid syslog packet TTL entered"},
      {"&txtSyslogServerPTTL=59", "Minimum value for syslog packet TTL is 60"},
      {"&txtSyslogServerPTTL=65536", "Minimum value for syslog packet TTL is 60"},
      {"&txtSyslogServerPTTL=60", ""},
      {"&txtSyslogServerPTTL=65535", ""},
      {"&txtTestInterval=", "Minimum value for default test interval is 10"},
      {"&txtTestInterval=9", "Minimum value for default test interval is 10"},
      {"&txtTestInterval=10", ""},
      {"&txtTestInterval=%2060", "Invalid default test interval entered"},
      {"&txtAlarmGeneration=0", "Minimum value for default alarm generation is 1"},
      {"&txtAlarmGeneration=1x", "Invalid default alarm generation entered"},
      {"&txtAlarmDelay=29", "Minimum value for default alarm delay is 30"},
      {"&txtAlarmDelay=3O", "Invalid default alarm delay entered"},
      {"&txtAlarmDelay=30", ""},
      {"&txtIPRange=10.0.0.9+-+10.0.0.1", "Invalid IP range entered"},
      {"&txtIPRange=", ""},
      {"&txtXMLServerPort=99999&txtAlarmDelay=5", "Minimum value for default alarm delay is 30"},
      {"&txtAlarmDelay=5&txtIPRange=x", "Invalid IP range entered"},
      {"&txtXMLServerKey=12345678901", "Invalid XML server key entered"},
      {"&txtXMLServerKey=1234567890123", "Invalid XML server key entered"},
      {"&txtXMLServerKey=12345678901a", "Invalid XML server key entered"},
      {"&txtXMLServerKey=123456789012", ""},
      {"&txtXMLServerKey=******", ""},
      {"&txtXMLServerKey=", ""},
      {"&txtXMLServerHosts=", ""},
      {"&txtXMLServerHosts=10.0.0.1,+10.0.0.2", ""},
      {"&txtXMLServerHosts=10.0.0.1+-+10.0.0.9", "Invalid XML server host list entered"},
      {"&txtXMLServerHosts=host.example", "Invalid XML server host list entered"},
      {"&txtIPRange=x&txtXMLServerHosts=y", "Invalid XML server host list entered"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const TPageCapture::TPage page = Post(std::string("lstRefresh=20") + c.fields);
    if (*c.message == '\0') {
      EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
    } else {
      EXPECT_EQ(page.templateName, "settings_tavrix.xsi");
      EXPECT_EQ(page.Variable("error"), "1");
      EXPECT_EQ(page.Variable("settings_error"), c.message);
    }
  }
}

// Values that reach SMTP and other protocol lines refuse CR and LF, and the server any NUL;
// nothing is stored.
TEST_F(TProgramSettingsPagesTest, LineBreaksInProtocolValuesAreRefused) {
  Core().GetProgramSettings().SetLoginText("kept");
  for (const char* field : {"txtDefaultSMTP", "txtDefaultSMTP2", "txtDefaultMailReturn",
                            "txtAlarmSubject", "txtRestartSubject", "txtAckSubject",
                            "txtDefaultProxy", "txtSyslogDest", "txtPGHost"}) {
    for (const char* value : {"a%0D%0AQUIT", "a%0Ab", "a%0Db", "a%00b"}) {
      SCOPED_TRACE(std::string(field) + "=" + value);
      const TPageCapture::TPage page =
          Post(std::string("lstRefresh=20&txtLoginNotice=other&") + field + "=" + value);
      // A NUL in any form value is refused by the server (400) before the page sees it.
      if (std::string(value) == "a%00b") {
        EXPECT_EQ(page.status, 400);
      } else {
        EXPECT_EQ(page.Variable("settings_error"), "Invalid character entered");
      }
      EXPECT_EQ(Core().GetProgramSettings().GetLoginText(), "kept");
    }
  }
  // Line breaks in the message texts are their normal form.
  Store("lstRefresh=20&txtAlarmMessage=one%0D%0Atwo");
  EXPECT_EQ(Core().GetProgramSettings().GetAlarmText(), "one\r\ntwo");
}

// A whole form reaches the manager, its log targets and its syslog client.
TEST_F(TProgramSettingsPagesTest, StoreWritesEverySetting) {
  Store(
      "lstRefresh=45&lstGSMCOM=COM3&txtGSMPIN=1234&txtDefaultSMTP=+smtp1+&txtDefaultSMTP2=smtp2"
      "&chkTavrixBackups=on&lstTavrixBackupInterval=3&txtDefaultMailReturn=ret%40example"
      "&txtLoginNotice=hello&txtTelnetLogin=user&txtTelnetPass=pass&txtTelnetPrompt=%23"
      "&txtAlarmMessage=am&txtRestartMessage=rm&txtAckMessage=km&txtAlarmSubject=as"
      "&txtRestartSubject=rs&txtAckSubject=ks&txtSyslogServerPort=10514"
      "&txtSyslogServerPTTL=120&txtXMLServerPort=18081&txtTestInterval=30&txtAlarmDelay=90"
      "&txtAlarmGeneration=3&txtDefaultProxy=proxy&txtDefaultProxyPort=3128&txtODBCDSN=dsn"
      "&txtODBCDatabase=db&txtODBCUser=u&txtODBCPassword=secret&chkSysLog=on"
      "&txtSyslogDest=127.0.0.1&txtSyslogPort=1514&txtPGPollDir=%2Fvar%2Fpg&txtPGHost=pg"
      "&lstPGIntegration=1&txtIPRange=10.0.0.1-10.0.0.9,192.168.0.1+-+192.168.0.2"
      "&txtXMLServerKey=123456789012&txtXMLServerHosts=+10.0.0.1+,10.0.0.2");
  TTavrixCore& core = Core();
  EXPECT_EQ(core.GetProgramSettings().GetPageRefreshDelay(), 45u);
  EXPECT_EQ(core.GetProgramSettings().GetGsmPort(), "COM3");
  EXPECT_EQ(core.GetProgramSettings().GetGsmPin(), "1234");
  EXPECT_EQ(core.GetProgramSettings().GetPrimarySmtpServer(), "smtp1");
  EXPECT_EQ(core.GetProgramSettings().GetSecondarySmtpServer(), "smtp2");
  EXPECT_TRUE(core.GetProgramSettings().AreBackupsOn());
  EXPECT_EQ(core.GetProgramSettings().GetBackupInterval(), 5208u);
  EXPECT_EQ(core.GetProgramSettings().GetMailReturnAddress(), "ret@example");
  EXPECT_EQ(core.GetProgramSettings().GetLoginText(), "hello");
  EXPECT_EQ(core.GetProgramSettings().GetTelnetLoginPrompts(), "user");
  EXPECT_EQ(core.GetProgramSettings().GetTelnetPasswordPrompts(), "pass");
  EXPECT_EQ(core.GetProgramSettings().GetTelnetCommandPrompts(), "#");
  EXPECT_EQ(core.GetProgramSettings().GetAlarmText(), "am");
  EXPECT_EQ(core.GetProgramSettings().GetRestartText(), "rm");
  EXPECT_EQ(core.GetProgramSettings().GetAcknowledgeText(), "km");
  EXPECT_EQ(core.GetProgramSettings().GetAlarmSubject(), "as");
  EXPECT_EQ(core.GetProgramSettings().GetRestartSubject(), "rs");
  EXPECT_EQ(core.GetProgramSettings().GetAcknowledgeSubject(), "ks");
  EXPECT_EQ(core.GetProgramSettings().GetSyslogServerPort(), 10514u);
  EXPECT_EQ(core.GetProgramSettings().GetSyslogServerTimeToLive(), 120u);
  EXPECT_FALSE(core.GetProgramSettings().IsSyslogServerOn());
  EXPECT_EQ(core.GetProgramSettings().GetXmlCommandPortNumber(), 18081u);
  EXPECT_FALSE(core.GetProgramSettings().IsXmlCommandPortOn());
  EXPECT_EQ(core.GetXmlCommandPortKey(), "123456789012");
  EXPECT_EQ(core.GetProgramSettings().GetXmlCommandPortHosts(), "10.0.0.1,10.0.0.2");
  EXPECT_EQ(core.GetDefaultTestInterval(), 30u);
  EXPECT_EQ(core.GetDefaultAlarmDelay(), 90u);
  EXPECT_EQ(core.GetDefaultAlarmGeneration(), 3u);
  EXPECT_EQ(core.GetProgramSettings().GetProxyAddress(), "proxy");
  EXPECT_EQ(core.GetProgramSettings().GetProxyPort(), 3128u);
  ASSERT_NE(core.GetSystemLog().GetOdbcLog(), nullptr);
  EXPECT_EQ(core.GetSystemLog().GetOdbcLog()->GetDataSource(), "dsn");
  EXPECT_EQ(core.GetSystemLog().GetOdbcLog()->GetDatabase(), "db");
  EXPECT_EQ(core.GetSystemLog().GetOdbcLog()->GetUser(), "u");
  EXPECT_TRUE(core.GetSystemLog().GetOdbcLog()->HasPassword());
  EXPECT_FALSE(core.GetSystemLog().GetLog().IsOdbcLogOn());
  EXPECT_FALSE(core.GetSystemLog().GetLog().IsEventLogOn());
  EXPECT_TRUE(core.GetSystemLog().GetLog().IsSysLogOn());
  ASSERT_NE(core.GetSystemLog().GetSyslogClient(), nullptr);
  EXPECT_EQ(core.GetSystemLog().GetSyslogClient()->GetHost(), "127.0.0.1");
  EXPECT_EQ(core.GetSystemLog().GetSyslogClient()->GetPort(), 1514u);
  EXPECT_EQ(core.GetProgramSettings().GetPageGatePollDirectory(), "/var/pg");
  EXPECT_EQ(core.GetProgramSettings().GetPageGateHost(), "pg");
  EXPECT_EQ(core.GetProgramSettings().GetPageGateMethod(), 1u);
  EXPECT_EQ(core.GetProgramSettings().GetIpFilter(),
            "10.0.0.1 - 10.0.0.9, 192.168.0.1 - 192.168.0.2");
  EXPECT_TRUE(core.AreSettingsChanged());
}

TEST_F(TProgramSettingsPagesTest, BackupChoicesAndTheirMarks) {
  static const struct {
    const char* choice;
    uint32_t hours;
    const char* marked;
  } kCases[] = {
      {"1", 24, "BACKUP_INTERVAL_1_SELECTED"},
      {"2", 168, "BACKUP_INTERVAL_2_SELECTED"},
      {"3", 5208, "BACKUP_INTERVAL_3_SELECTED"},
      {"7", 24, "BACKUP_INTERVAL_1_SELECTED"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.choice);
    Store(std::string("lstRefresh=20&lstTavrixBackupInterval=") + c.choice);
    EXPECT_EQ(Core().GetProgramSettings().GetBackupInterval(), c.hours);
    EXPECT_EQ(Get(kPage).Variable(c.marked), "selected");
  }
  Core().GetProgramSettings().SetBackupSettings(true, 48);
  EXPECT_EQ(Get(kPage).Variable("BACKUP_INTERVAL_3_SELECTED"), "selected");
  // A refused form keeps the posted choice; one out of range marks the first.
  const TPageCapture::TPage page = Post("lstRefresh=20&lstTavrixBackupInterval=9&txtAlarmDelay=1");
  EXPECT_EQ(page.Variable("BACKUP_INTERVAL_1_SELECTED"), "selected");
  EXPECT_FALSE(page.Has("BACKUP_INTERVAL_3_SELECTED"));
}

// Check boxes are on when posted and off when absent: a form without any turns all six off.
TEST_F(TProgramSettingsPagesTest, AbsentCheckBoxesTurnTheirSwitchesOff) {
  Core().GetProgramSettings().SetBackupSettings(true, 168);
  Core().GetSystemLog().GetLog().SetEventLogOn(true);
  Core().GetSystemLog().GetLog().SetOdbcLogOn(true);
  Core().GetSystemLog().GetLog().SetSysLogOn(true);
  Core().GetProgramSettings().SetSyslogServerSettings(true, 10514, 600);
  Core().GetProgramSettings().SetXmlCommandPortSettings(true, 18081);
  Store("lstRefresh=20");
  EXPECT_FALSE(Core().GetProgramSettings().AreBackupsOn());
  EXPECT_FALSE(Core().GetSystemLog().GetLog().IsEventLogOn());
  EXPECT_FALSE(Core().GetSystemLog().GetLog().IsOdbcLogOn());
  EXPECT_FALSE(Core().GetSystemLog().GetLog().IsSysLogOn());
  EXPECT_FALSE(Core().GetProgramSettings().IsSyslogServerOn());
  EXPECT_FALSE(Core().GetProgramSettings().IsXmlCommandPortOn());
}

// The secrets: an empty field or the mask keeps them, anything else replaces them, and
// neither a stored nor a posted one ever enters the page.
TEST_F(TProgramSettingsPagesTest, SecretsAreKeptAndNeverShown) {
  Store("lstRefresh=20&txtGSMPIN=4711&txtODBCPassword=odbc-pw&txtXMLServerKey=123456789012");
  static const struct {
    const char* posted;
    const char* pin;
    const char* key;
  } kCases[] = {
      {"&txtGSMPIN=&txtODBCPassword=&txtXMLServerKey=", "4711", "123456789012"},
      {"&txtGSMPIN=******&txtODBCPassword=******&txtXMLServerKey=******", "4711",
       "123456789012"},
      {"", "4711", "123456789012"},
      {"&txtGSMPIN=9999&txtXMLServerKey=210987654321", "9999", "210987654321"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.posted);
    Store(std::string("lstRefresh=20") + c.posted);
    EXPECT_EQ(Core().GetProgramSettings().GetGsmPin(), c.pin);
    EXPECT_EQ(Core().GetXmlCommandPortKey(), c.key);
    EXPECT_TRUE(Core().GetSystemLog().GetOdbcLog()->HasPassword());
  }
  Store("lstRefresh=20&txtODBCUser=u&txtODBCPassword=new-pw");
  EXPECT_NE(Core().GetSystemLog().GetOdbcLog()->GetConnectString().Str().find("new-pw"), std::string::npos);

  const TPageCapture::TPage fresh = Get(kPage);
  const TPageCapture::TPage refused = Post(
      "lstRefresh=20&txtGSMPIN=posted-pin&txtODBCPassword=posted-pw&txtXMLServerKey=12&"
      "txtAlarmDelay=1");
  for (const TPageCapture::TPage* page : {&fresh, &refused}) {
    EXPECT_EQ(page->Variable("gsmpin"), "******");
    EXPECT_EQ(page->Variable("ODBCPassword"), "******");
    EXPECT_EQ(page->Variable("xmlserver_key"), "******");
    for (const char* secret : {"9999", "new-pw", "210987654321", "posted-pin", "posted-pw"}) {
      EXPECT_EQ(page->body.find(secret), std::string::npos) << secret;
    }
  }
}

TEST_F(TProgramSettingsPagesTest, NoSecretStoredShowsEmptyFields) {
  const TPageCapture::TPage page = Get(kPage);
  EXPECT_EQ(page.Variable("gsmpin"), "");
  EXPECT_EQ(page.Variable("ODBCPassword"), "");
  EXPECT_EQ(page.Variable("xmlserver_key"), "");
}

TEST_F(TProgramSettingsPagesTest, FreshPageShowsTheDefaults) {
  const TPageCapture::TPage page = Get(kPage);
  EXPECT_EQ(page.templateName, "settings_tavrix.xsi");
  EXPECT_EQ(page.Variable("REFRESH_20_SELECTED"), "selected");
  EXPECT_EQ(page.Variable("BACKUP_INTERVAL_2_SELECTED"), "selected");
  EXPECT_EQ(page.Variable("USE_TAVRIX_BACKUPS"), "checked");
  EXPECT_EQ(page.Variable("PG_EMAIL_SEL"), "selected");
  EXPECT_FALSE(page.Has("PG_ASCII_SEL"));
  EXPECT_FALSE(page.Has("xmlserver_checked"));
  EXPECT_FALSE(page.Has("error"));
  EXPECT_EQ(page.Variable("telnet_login"), "login");
  EXPECT_EQ(page.Variable("telnet_prompt"), "&gt;,$");
  EXPECT_EQ(page.Variable("xmlserver_port"), "8081");
  EXPECT_EQ(page.Variable("syslogserver_port"), "514");
  EXPECT_EQ(page.Variable("syslogserver_pttl"), "600");
  EXPECT_EQ(page.Variable("test_interval"), "60");
  EXPECT_EQ(page.Variable("alarm_delay"), "600");
  EXPECT_EQ(page.Variable("alarm_generation"), "5");
  EXPECT_EQ(page.Variable("webserver_iprange"), "0.0.0.0 - 255.255.255.255");
  EXPECT_EQ(page.Variable("alarm_subject"), "OVT - Alarm - %O - %A");
  EXPECT_EQ(Loop(page, "lCOMPort", "comport"), (std::vector<std::string>{"COM1", "COM3"}));
  EXPECT_EQ(Loop(page, "lCOMPort", "comselected"), (std::vector<std::string>{"selected", ""}));
}

// A page shown again after a refused store: the posted values, their marks, the message.
TEST_F(TProgramSettingsPagesTest, RefusedFormKeepsWhatWasPosted) {
  const TPageCapture::TPage page = Post(
      "lstRefresh=60&lstGSMCOM=COM3&chkXMLServer=on&lstPGIntegration=1&txtAlarmDelay=5"
      "&txtLoginNotice=%3Cb%3Ehi%3C%2Fb%3E&txtTestInterval=15");
  EXPECT_EQ(page.Variable("settings_error"), "Minimum value for default alarm delay is 30");
  EXPECT_EQ(page.Variable("REFRESH_60_SELECTED"), "selected");
  EXPECT_FALSE(page.Has("REFRESH_20_SELECTED"));
  EXPECT_EQ(page.Variable("xmlserver_checked"), "checked");
  EXPECT_EQ(page.Variable("PG_ASCII_SEL"), "selected");
  EXPECT_EQ(page.Variable("login_notice"), "&lt;b&gt;hi&lt;/b&gt;");
  EXPECT_EQ(page.Variable("alarm_delay"), "5");
  EXPECT_EQ(page.Variable("test_interval"), "15");
  EXPECT_EQ(Loop(page, "lCOMPort", "comselected"), (std::vector<std::string>{"", "selected"}));
  EXPECT_FALSE(Core().GetProgramSettings().IsXmlCommandPortOn());
  EXPECT_EQ(Core().GetDefaultTestInterval(), 60u);
}

// The message of a failed store enters the page escaped, like every other value.
TEST_F(TProgramSettingsPagesTest, StoreFailureMessageIsEscaped) {
  const TPageCapture::TPage page =
      Post("lstRefresh=20&txtSyslogDest=%3Cno-such-host%3E.invalid");
  EXPECT_EQ(page.templateName, "settings_tavrix.xsi");
  const std::string message = page.Variable("settings_error");
  EXPECT_EQ(message.rfind("Can not resolve syslog host &lt;no-such-host&gt;.invalid: ", 0), 0u)
      << message;
  ASSERT_NE(Core().GetSystemLog().GetSyslogClient(), nullptr);
  EXPECT_EQ(Core().GetSystemLog().GetSyslogClient()->GetHost(), "localhost");
}

TEST_F(TProgramSettingsPagesTest, MachineWithoutComPortsGivesAnEmptyLoop) {
  m_capture.SetSettingsModule(nullptr);
  m_module.reset();
  m_model.Factory().comPorts.DeleteData();
  m_model.MakeCore();
  m_module = std::make_unique<TSettingsModule>(m_model.Core().GetPageContext(), 200);
  m_capture.SetSettingsModule(m_module.get());
  const TPageCapture::TPage page = Get(kPage);
  EXPECT_EQ(page.templateName, "settings_tavrix.xsi");
  EXPECT_TRUE(Loop(page, "lCOMPort", "comport").empty());
}

// Without lstRefresh a post gets no answer (the server's 404) and stores nothing; the cancel
// button leads home and stores nothing; a session without the right gets the access page.
TEST_F(TProgramSettingsPagesTest, NoRefreshCancelAndRights) {
  EXPECT_EQ(Post("txtTestInterval=30").status, 404);
  const TPageCapture::TPage cancelled = Post("lstRefresh=20&txtTestInterval=30&btnCancel=Cancel");
  EXPECT_EQ(cancelled.status, 302);
  EXPECT_EQ(cancelled.location, "index.xsi");
  EXPECT_EQ(Core().GetDefaultTestInterval(), 60u);
  const std::string viewer = m_capture.LogIn("viewer", "pw");
  for (const TPageCapture::TPage& page :
       {m_capture.Get(kPage, viewer), m_capture.Post(kStore, "lstRefresh=20&txtTestInterval=30", viewer)}) {
    EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
    EXPECT_TRUE(page.templateName.empty() || page.templateName != "settings_tavrix.xsi");
  }
  EXPECT_EQ(Core().GetDefaultTestInterval(), 60u);
}

// A store and a page that find the objects lock held elsewhere: the lock message, nothing
// stored.
TEST_F(TProgramSettingsPagesTest, LockHeldElsewhere) {
  TListLocks held(Core().GetListLocks(), {{TListLocks::kObjects, TListLocks::kWrite}});
  ASSERT_TRUE(held.Lock(1000));
  const char* locked =
      "This function is currently locked by another user. Try again in a few moments";
  std::thread other([&] {
    const TPageCapture::TPage store = Post("lstRefresh=20&txtTestInterval=30");
    EXPECT_EQ(store.Variable("settings_error"), locked);
    const TPageCapture::TPage page = Get(kPage);
    EXPECT_EQ(page.Variable("settings_error"), locked);
  });
  other.join();
  held.Unlock();
  EXPECT_EQ(Core().GetDefaultTestInterval(), 60u);
}

// A range list that fails the check never replaces the stored one, even when the store is
// asked directly; an empty list on purpose admits all.
TEST_F(TProgramSettingsPagesTest, InvalidRangeListNeverReplacesTheFilter) {
  Core().GetProgramSettings().SetIpFilter("10.0.0.1 - 10.0.0.2");
  TNameValueList form;
  form.AddPair("txtIPRange", "not a range");
  TString error;
  ASSERT_TRUE(m_module->StoreSystemSettings("20", "COM1", form, true, error));
  EXPECT_EQ(Core().GetProgramSettings().GetIpFilter(), "10.0.0.1 - 10.0.0.2");
  Store("lstRefresh=20&txtIPRange=");
  EXPECT_EQ(Core().GetProgramSettings().GetIpFilter(), "");
}

// The ODBC switch stored on twice prepares the table once; a failing preparation switches
// it off, logs the reason and keeps the rest of the form.
TEST_F(TProgramSettingsPagesTest, OdbcTablePreparedOnceWhenSwitchedOn) {
  Store("lstRefresh=20&chkODBCLog=on");
  EXPECT_TRUE(Core().GetSystemLog().GetLog().IsOdbcLogOn());
  Store("lstRefresh=20&chkODBCLog=on");
  EXPECT_TRUE(Core().GetSystemLog().GetLog().IsOdbcLogOn());
  EXPECT_EQ(m_odbc.tablesMade.load(), 1);
  Store("lstRefresh=20");
  Store("lstRefresh=20&chkODBCLog=on");
  EXPECT_EQ(m_odbc.tablesMade.load(), 2);

  Store("lstRefresh=20");
  Store("lstRefresh=20&chkODBCLog=on&txtODBCDSN=bad%5Bname&txtTestInterval=77");
  EXPECT_FALSE(Core().GetSystemLog().GetLog().IsOdbcLogOn());
  EXPECT_EQ(Core().GetDefaultTestInterval(), 77u);
  bool logged = false;
  for (const std::string& message : m_model.Messages()) {
    logged = logged || message.rfind("Error while initializing ODBC logging. ", 0) == 0;
  }
  EXPECT_TRUE(logged);
}

// The event-log switch stays on when the store can be written and goes off, silently, when
// its application log cannot be opened.
TEST_F(TProgramSettingsPagesTest, EventLogSwitchFollowsItsStore) {
  Store("lstRefresh=20&chkWinEventLog=on");
  EXPECT_TRUE(Core().GetSystemLog().GetLog().IsEventLogOn());
  Store("lstRefresh=20");
  // A folder where the application log should be: the store cannot be written.
  const std::filesystem::path log = m_model.Root().Path() + "/eventlog/Application.evt";
  std::filesystem::remove(log);
  ASSERT_TRUE(std::filesystem::create_directories(log));
  m_model.ClearMessages();
  Store("lstRefresh=20&chkWinEventLog=on");
  EXPECT_FALSE(Core().GetSystemLog().GetLog().IsEventLogOn());
  EXPECT_TRUE(m_model.Messages().empty());
}

// The form refuses to switch a listener on at port 0; stored settings with port 0 (a settings
// file) keep the listeners shut, and their switches go off.
TEST_F(TProgramSettingsPagesTest, PortZeroKeepsTheListenersShut) {
  const TPageCapture::TPage refused = Post(
      "lstRefresh=20&chkXMLServer=on&txtXMLServerPort=&chkSyslogServer=on"
      "&txtSyslogServerPort=0&txtXMLServerKey=123456789012");
  EXPECT_EQ(refused.Variable("settings_error"), "Invalid syslog server port entered");
  EXPECT_FALSE(Core().GetProgramSettings().IsXmlCommandPortOn());
  EXPECT_FALSE(Core().GetProgramSettings().IsSyslogServerOn());
  EXPECT_EQ(m_model.CountMessage("Can not start XML server, invalid port 0"), 0);

  Core().GetProgramSettings().SetXmlCommandPortKey("123456789012");
  Core().GetProgramSettings().SetXmlCommandPortSettings(true, 0);
  Core().GetProgramSettings().SetSyslogServerSettings(true, 0, 600);
  Core().UpdateXmlServer();
  Core().GetSystemLog().UpdateSyslogServer();
  EXPECT_FALSE(Core().GetProgramSettings().IsXmlCommandPortOn());
  EXPECT_FALSE(Core().GetProgramSettings().IsSyslogServerOn());
  EXPECT_EQ(m_model.CountMessage("Can not start XML server, invalid port 0"), 1);
  EXPECT_EQ(m_model.CountMessage("Can not start syslog server, invalid port 0"), 1);
  const TPageCapture::TPage page = Get(kPage);
  EXPECT_FALSE(page.Has("xmlserver_checked"));
  EXPECT_FALSE(page.Has("syslogserver_checked"));
}

// While a store waits for the syslog receiver to stop, the objects lock is free for readers.
TEST_F(TProgramSettingsPagesTest, ReceiverStopDoesNotHoldTheObjectsLock) {
  Store("lstRefresh=20&chkSyslogServer=on&txtSyslogServerPort=10514");
  ASSERT_TRUE(Core().GetProgramSettings().IsSyslogServerOn());
  m_model.Factory().holdSyslogServerStop = true;
  m_model.Recorder().Clear();
  std::thread store([&] { Store("lstRefresh=20"); });
  ASSERT_TRUE(m_model.Recorder().WaitFor("syslog server: signal stop", 1,
                                         std::chrono::seconds(10)));
  {
    TListLocks reader(Core().GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    EXPECT_TRUE(reader.Lock(0));
  }
  m_model.Factory().holdSyslogServerStop = false;
  store.join();
  EXPECT_FALSE(Core().GetProgramSettings().IsSyslogServerOn());
}

TEST(XmlServerFieldsTest, LineBreaksAndNul) {
  EXPECT_FALSE(HasLineBreakOrNul("mail.example"));
  EXPECT_FALSE(HasLineBreakOrNul(""));
  EXPECT_TRUE(HasLineBreakOrNul("a\rb"));
  EXPECT_TRUE(HasLineBreakOrNul("a\nb"));
  EXPECT_TRUE(HasLineBreakOrNul(std::string_view("a\0b", 3)));
}

TEST(XmlServerFieldsTest, KeyAndHostList) {
  static const struct {
    const char* key;
    bool valid;
  } kKeys[] = {{"123456789012", true}, {"12345678901", false}, {"1234567890123", false},
               {"12345678901a", false}, {"", false}, {" 23456789012", false}};
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(IsXmlServerKey(c.key), c.valid);
  }
  static const struct {
    const char* list;
    bool valid;
    const char* normal;
  } kHosts[] = {
      {"", true, ""},
      {"  ", true, ""},
      {"10.0.0.1", true, "10.0.0.1"},
      {"10.0.0.1, 10.0.0.2", true, "10.0.0.1,10.0.0.2"},
      {"10.0.0.1,", false, ""},
      {"10.0.0.1 - 10.0.0.2", false, ""},
      {"host.example", false, ""},
      {"10.0.0.256", false, ""},
  };
  for (const auto& c : kHosts) {
    SCOPED_TRACE(c.list);
    TString hosts("unchanged");
    EXPECT_EQ(NormalizeXmlServerHosts(c.list, hosts), c.valid);
    if (c.valid) {
      EXPECT_EQ(hosts, c.normal);
    }
  }
}

}  // namespace
}  // namespace ov
