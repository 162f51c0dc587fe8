// The scheduled-event pages through a real web server (the page-capture helper) over the real
// core model with the real scheduler, object and operator modules, on a fake clock in a pinned
// zone: the store checks and their order, the parameters of each kind from the form into the
// event and back into the edit form, the timing the store writes, the trigger target's choice
// and look-ups, the agents' scheduled-trigger mark, and one scheduler run of a stored trigger
// event.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/TScheduledEvent.h"
#include "actions/TScheduler.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TObjectStore.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeActionContext.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/TTimeZoneGuard.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/ModuleLocks.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kAllButOwn = 0xFFFFF & ~0x80u;
constexpr const char* kStore = "settings.schedule_storeevent.xsi";
constexpr const char* kListPage = "settings.schedule_list.xsi";

using TFields = std::vector<std::pair<std::string, std::string>>;

std::string Body(const TFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += name + "=" + UrlEncodeValue(value).Str();
  }
  return body;
}

// The store form of a kind: every timing field present and empty, then `extra` (a field named
// again replaces the first).
TFields Form(const std::string& word, const TFields& extra, const std::string& eventId = "0") {
  TFields fields = {{"eventid", eventId}, {"event_type", word},  {"txtEventDate", ""},
                    {"txtEventTime", ""}, {"txtValidStart", ""}, {"txtValidStop", ""},
                    {"txtHours", ""},     {"txtDayInMonth", ""}};
  for (const auto& [name, value] : extra) {
    bool replaced = false;
    for (auto& field : fields) {
      if (field.first == name && name != "chkDay") {
        field.second = value;
        replaced = true;
      }
    }
    if (!replaced) fields.emplace_back(name, value);
  }
  return fields;
}
// A run-once timing in the future of the fixture's clock (2024-01-10 12:00).
TFields Later(TFields extra = {}) {
  extra.insert(extra.begin(), {{"txtEventDate", "2024-02-01"}, {"txtEventTime", "10:00"}});
  return extra;
}

TModelTestCore::TOptions LaterOnFakeClock() {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  options.fakeClock = true;
  return options;
}

class TEventPagesTest : public ::testing::Test {
 protected:
  TEventPagesTest() : m_zone("UTC"), m_model(LaterOnFakeClock()) {
    m_actions.SetClock(m_model.Clock());
    m_model.Factory().makeScheduler = [this](TTavrixCore& core) {
      auto scheduler = std::make_unique<TScheduler>(core.GetActionContext());
      m_scheduler = scheduler.get();
      return std::unique_ptr<IScheduler>(std::move(scheduler));
    };
    m_model.Factory().makeObjectModule = [](TTavrixCore& core) {
      return std::unique_ptr<IObjectModule>(
          std::make_unique<TObjectModule>(core.GetPageContext(), 200));
    };
    m_model.Factory().makeOperatorModule = [](TTavrixCore& core) {
      return std::unique_ptr<IOperatorModule>(
          std::make_unique<TOperatorModule>(core.GetPageContext(), 200));
    };
    m_model.MakeCore();
    m_module = std::make_unique<TSettingsModule>(m_model.Core().GetPageContext(), 200, m_scheduler);
    m_capture.SetSettingsModule(m_module.get());
    m_capture.AddOperator("admin", "pw", kAllButOwn);
    m_capture.AddOperator("own", "pw", TOperator::kRightSchedules | TOperator::kRightOwnObjects);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    SetClock(2024, 1, 10, 12);
    m_web = m_model.AddObject("web <1>", {"http", "smtp"});
    m_db = m_model.AddObject("db", {"disk"});
  }

  void SetClock(int year, int month, int day, int hour = 0, int minute = 0) {
    TTime time(0);
    EXPECT_TRUE(time.SetDateTime(year, month, day, hour, minute, 0));
    m_model.Clock().Set(static_cast<std::time_t>(time.GetValue()));
  }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Store(const TFields& fields, const std::string& session = "") {
    return m_capture.Post(kStore, Body(fields), session.empty() ? m_admin : session);
  }
  // The message a store shows: "" when it stored (the list follows), the message page's
  // text, or the form's check message.
  std::string StoreMessage(const TFields& fields) {
    const TPageCapture::TPage page = Store(fields);
    if (page.status == 302) {
      EXPECT_EQ(page.location, kListPage);
      return "";
    }
    if (!page.message.empty()) return page.message;
    EXPECT_EQ(page.templateName, "settings_schedule_event_prop.xsi");
    EXPECT_EQ(page.Variable("error"), "1");
    // The variable holds the message as escaped on entry.
    std::string message = page.Variable("settings_error");
    for (const auto& [escaped, plain] :
         {std::pair{"&#39;", "'"}, std::pair{"&gt;", ">"}, std::pair{"&lt;", "<"}}) {
      for (size_t at; (at = message.find(escaped)) != std::string::npos;) {
        message.replace(at, std::string(escaped).size(), plain);
      }
    }
    return message;
  }
  TScheduledEvent* LastEvent() {
    const int count = m_scheduler->GetEventCount();
    return count == 0 ? nullptr : m_scheduler->GetEventAt(count - 1);
  }
  std::string Id(const TScheduledEvent* event) { return std::to_string(event->GetId()); }
  TRefPtr<TTavrixPlugin> Agent(const TRefPtr<TTavrixObject>& object, int index) {
    return object->GetAgent(index);
  }
  std::string ObjectId(const TRefPtr<TTavrixObject>& object) {
    return std::to_string(object->GetId());
  }
  std::string AgentId(const TRefPtr<TTavrixObject>& object, int index) {
    return std::to_string(object->GetAgent(index)->GetId());
  }
  TFields Trigger(const TRefPtr<TTavrixObject>& object, int agent) {
    return Later({{"param1", ObjectId(object)}, {"param2", AgentId(object, agent)}});
  }

  TTimeZoneGuard m_zone;
  TFakeActionContext m_actions;
  TModelTestCore m_model;
  TScheduler* m_scheduler = nullptr;
  std::unique_ptr<TSettingsModule> m_module;
  TPageCapture m_capture;
  std::string m_admin;
  TRefPtr<TTavrixObject> m_web;
  TRefPtr<TTavrixObject> m_db;
};

// ---- The store page's checks ----

TEST_F(TEventPagesTest, StoreChecksShowTheLastFailingMessage) {
  struct TCase {
    const char* what;
    std::string word;
    TFields fields;
    std::string message;  // "" stores
  };
  const TFields weekly = {{"chkDay", "2"}, {"txtHours", "08:00"}};
  const auto with = [](TFields base, const TFields& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const std::vector<TCase> cases = {
      {"nothing", "execwin", {}, "Either specify a run-once event, or a repeating event"},
      {"date alone",
       "execwin",
       {{"txtEventDate", "2024-02-01"}},
       "Both date and time needs to be specified for run-once events"},
      {"no such date",
       "execwin",
       {{"txtEventDate", "2024-02-30"}, {"txtEventTime", "10:00"}},
       "Invalid date for run-once event entered"},
      {"no such time",
       "execwin",
       {{"txtEventDate", "2024-02-01"}, {"txtEventTime", "24:00"}},
       "Invalid time for run-once event entered"},
      {"run-once", "execwin", Later(), ""},
      {"past run-once without expire",
       "execwin",
       {{"txtEventDate", "2023-02-01"}, {"txtEventTime", "10:00"}},
       ""},
      {"past run-once with expire",
       "execwin",
       {{"txtEventDate", "2024-01-10"}, {"txtEventTime", "11:59"}, {"chkExpireSingle", "1"}},
       "Can't create inactive event when the expire option is used"},
      {"future run-once with expire", "execwin", Later({{"chkExpireSingle", "x"}}), ""},
      {"two hours", "execwin", {{"chkDay", "2"}, {"txtHours", "08:00,12:30"}}, ""},
      {"short hour",
       "execwin",
       {{"chkDay", "2"}, {"txtHours", "8:00"}},
       "Invalid time in day entered (HH:MM), separate entries with comma"},
      {"final comma", "execwin", {{"chkDay", "2"}, {"txtHours", "08:00,"}}, ""},
      {"leading comma",
       "execwin",
       {{"chkDay", "2"}, {"txtHours", ",08:00"}},
       "Invalid time in day entered (HH:MM), separate entries with comma"},
      {"days", "execwin", {{"txtDayInMonth", "1,15,31"}, {"txtHours", "08:00"}}, ""},
      {"day 0", "execwin", {{"txtDayInMonth", "0"}, {"txtHours", "08:00"}}, ""},
      {"day 32",
       "execwin",
       {{"txtDayInMonth", "32"}, {"txtHours", "08:00"}},
       "Invalid day in month entered (day1,day2,...), separate entries with comma"},
      {"two commas", "execwin", {{"txtDayInMonth", "1,,2"}, {"txtHours", "08:00"}}, ""},
      {"day 1a",
       "execwin",
       {{"txtDayInMonth", "1a"}, {"txtHours", "08:00"}},
       "Invalid day in month entered (day1,day2,...), separate entries with comma"},
      {"bad hours then bad days: the days' message",
       "execwin",
       {{"txtDayInMonth", "1a"}, {"txtHours", "8:00"}},
       "Invalid day in month entered (day1,day2,...), separate entries with comma"},
      {"weekday and month end", "execwin", with(weekly, {{"chkLastInMonth", "1"}}),
       "Last in month option not selectable with day of week"},
      {"no hours",
       "execwin",
       {{"chkLastInMonth", "1"}},
       "Hour(s) in day must be specified for repeating events"},
      {"no day",
       "execwin",
       {{"txtHours", "08:00"}},
       "Specify either a day in week, enter a specific day in the month or the last day in "
       "month option"},
      {"repeating and run-once: the last check wins", "execwin",
       with(weekly, {{"txtEventDate", "2024-02-01"}, {"txtEventTime", "10:00"}}),
       "Either specify a run-once event, or a repeating event"},
      {"bad start date", "execwin", with(weekly, {{"txtValidStart", "2024-13-01"}}),
       "Invalid active date specified for repeating event"},
      {"bad start before a stop: the order check does not run", "execwin",
       with(weekly, {{"txtValidStart", "2024-13-01"}, {"txtValidStop", "2024-01-01"}}),
       "Invalid active date specified for repeating event"},
      {"start after stop", "execwin",
       with(weekly, {{"txtValidStart", "2024-02-02"}, {"txtValidStop", "2024-02-01"}}),
       "Active start date must be less then or equal to active stop date"},
      {"start equals stop", "execwin",
       with(weekly, {{"txtValidStart", "2024-02-01"}, {"txtValidStop", "2024-02-01"}}), ""},
      {"expire with a stop today", "execwin",
       with(weekly, {{"txtValidStop", "2024-01-10"}, {"chkExpireRepeating", "1"}}), ""},
      {"expire with a stop yesterday", "execwin",
       with(weekly, {{"txtValidStart", "2024-01-01"},
                     {"txtValidStop", "2024-01-09"},
                     {"chkExpireRepeating", "1"}}),
       "Can't create inactive event when the expire option is used"},
      {"expire with a future start", "execwin",
       with(weekly, {{"txtValidStart", "2030-01-01"}, {"chkExpireRepeating", "1"}}), ""},
      // The kinds' fields, on a valid run-once timing.
      {"mail to nobody", "mail",
       Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", " "}}),
       "Either select an operator group, operator or specify a recipient"},
      {"mail to a bad address", "mail",
       Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", "a b@c"}}),
       "Invalid mail recipient specified"},
      {"mail to an address", "mail",
       Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", "a@b.c"}}), ""},
      {"sms to a word", "sms",
       Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", "abc"}}),
       "Invalid sms number specified as recipient"},
      {"pagegate recipient with a line end", "pagegate",
       Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", "a\r\nb"}}),
       "Invalid character entered"},
      {"http without URL", "httpgetpost",
       Later({{"txtURL", ""},
              {"txtPort", ""},
              {"txtParameters", ""},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "1"}}),
       "URL can't be empty"},
      {"http port 70000", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "70000"},
              {"txtParameters", ""},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "1"}}),
       "Invalid port number entered"},
      {"http without request kind", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "8x"},
              {"txtParameters", ""},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""}}),
       "GET or POST request must be specified"},
      {"http proxy port", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "80"},
              {"txtParameters", ""},
              {"txtProxyServer", "p"},
              {"txtProxyPort", "x"},
              {"btnType", "2"}}),
       "Invalid proxy server port number entered"},
      {"http two parameters", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "80"},
              {"txtParameters", "a=1\r\nb=2"},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "2"}}),
       ""},
      {"http parameter without a name", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "80"},
              {"txtParameters", "a=1\n=2"},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "2"}}),
       "Invalid HTTP parameter specified"},
      {"http parameter without =", "httpgetpost",
       Later({{"txtURL", "http://h/"},
              {"txtPort", "80"},
              {"txtParameters", "a"},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "2"}}),
       "Invalid HTTP parameter specified"},
      {"http URL with a line end", "httpgetpost",
       Later({{"txtURL", "http://h/\r\nHost: x"},
              {"txtPort", "80"},
              {"txtParameters", ""},
              {"txtProxyServer", ""},
              {"txtProxyPort", ""},
              {"btnType", "2"}}),
       "Invalid character entered"},
      {"report not chosen", "report",
       Later({{"lstReports", "0"},
              {"lstOperatorGroup", "0"},
              {"lstOperator", "0"},
              {"txtRecipent", "a@b.c"},
              {"txtUNCDir", ""},
              {"txtFTPHost", ""},
              {"txtFTPPort", "21"}}),
       "Report must be selected"},
      {"report to an FTP host only", "report",
       Later({{"lstReports", "3"},
              {"lstOperatorGroup", "0"},
              {"lstOperator", "0"},
              {"txtRecipent", ""},
              {"txtUNCDir", ""},
              {"txtFTPHost", "ftp"},
              {"txtFTPPort", "21"}}),
       ""},
      {"report to nobody", "report",
       Later({{"lstReports", "3"},
              {"lstOperatorGroup", "0"},
              {"lstOperator", "0"},
              {"txtRecipent", ""},
              {"txtUNCDir", ""},
              {"txtFTPHost", ""},
              {"txtFTPPort", ""}}),
       "Either select an operator group, operator or specify a recipient"},
      {"report FTP port 70000", "report",
       Later({{"lstReports", "3"},
              {"lstOperatorGroup", "0"},
              {"lstOperator", "0"},
              {"txtRecipent", ""},
              {"txtUNCDir", "/tmp"},
              {"txtFTPHost", ""},
              {"txtFTPPort", "70000"}}),
       "Invalid port number"},
      {"report FTP port 2a", "report",
       Later({{"lstReports", "3"},
              {"lstOperatorGroup", "0"},
              {"lstOperator", "0"},
              {"txtRecipent", ""},
              {"txtUNCDir", "/tmp"},
              {"txtFTPHost", ""},
              {"txtFTPPort", "2a"}}),
       "Invalid FTP port specified"},
      {"event log without host", "cleareventlog", Later({{"txtHost", " "}, {"txtLogname", "x"}}),
       "Hostname is required"},
      {"event log without log", "cleareventlog", Later({{"txtHost", "h"}, {"txtLogname", ""}}),
       "Logname is required"},
      {"wake without MAC", "wakeon",
       Later({{"txtMAC", ""}, {"txtRetryCount", "1"}, {"txtRetryInterval", "1"}}),
       "MAC-address is required"},
      {"wake with a bad MAC", "wakeon",
       Later({{"txtMAC", "00-11"}, {"txtRetryCount", "1"}, {"txtRetryInterval", "1"}}),
       "MAC-address is invalid"},
      {"wake count with a blank", "wakeon",
       Later({{"txtMAC", "00-1a-2B-3c-4D-5e"}, {"txtRetryCount", " 3"}, {"txtRetryInterval", "1"}}),
       "Invalid packet count entered"},
      {"wake count 0", "wakeon",
       Later({{"txtMAC", "00-1a-2B-3c-4D-5e"}, {"txtRetryCount", "0"}, {"txtRetryInterval", "1"}}),
       "Packet count must be > 0"},
      {"wake without interval", "wakeon",
       Later({{"txtMAC", "00-1a-2B-3c-4D-5e"}, {"txtRetryCount", "2"}, {"txtRetryInterval", ""}}),
       "Interval is required"},
      {"wake interval 0", "wakeon",
       Later({{"txtMAC", "00-1a-2B-3c-4D-5e"}, {"txtRetryCount", "2"}, {"txtRetryInterval", "0"}}),
       "Interval must be > 0 seconds"},
      {"net send without user", "netsend", Later({{"txtUser", " "}}), "User must be specified"},
      {"ssh port 70000", "execssh",
       Later({{"txtPort", "70000"}, {"txtHost", "h"}, {"txtProgram", "ls"}}),
       "Invalid SSH2 port number"},
      {"ssh without host", "execssh", Later({{"txtPort", ""}, {"txtProgram", "ls"}}),
       "SSH2 host can't be empty"},
      {"ssh without command", "execssh", Later({{"txtPort", "22"}, {"txtHost", "h"}}),
       "Command can't be empty"},
      {"ssh user with a line end", "execssh",
       Later({{"txtPort", "22"}, {"txtHost", "h"}, {"txtProgram", "ls"}, {"txtUsername", "a\nb"}}),
       "Invalid character entered"},
      {"service without name", "service_restart", Later({{"txtHost", "h"}}),
       "Service name can't be empty"},
      {"service without host", "service_start", Later({{"txtService", "s"}}),
       "Host can't be empty"},
      {"trigger without a target", "trigger", Later(), ""},
      {"uptime refresh", "calcuptimestat", Later(), ""},
  };
  for (const TCase& c : cases) {
    const int before = m_scheduler->GetEventCount();
    EXPECT_EQ(StoreMessage(Form(c.word, c.fields)), c.message) << c.what;
    EXPECT_EQ(m_scheduler->GetEventCount(), before + (c.message.empty() ? 1 : 0)) << c.what;
  }
}

TEST_F(TEventPagesTest, RefusedFormShowsThePostedValuesAgain) {
  const TPageCapture::TPage page = Store(Form("mail", {{"chkDay", "2"},
                                                       {"chkDay", "8"},
                                                       {"txtHours", "8:00"},
                                                       {"txtValidStart", "x"},
                                                       {"chkLastInMonth", "1"},
                                                       {"lstOperatorGroup", "0"},
                                                       {"lstOperator", "0"},
                                                       {"txtRecipent", "a@b.c"},
                                                       {"txtMailContent", "Disk <full>"}}));
  EXPECT_EQ(page.Variable("settings_error"),
            "Last in month option not selectable with day of week");
  EXPECT_EQ(page.Variable("TYPE_MAIL"), "1");
  EXPECT_EQ(page.Variable("event_type"), "mail");
  EXPECT_EQ(page.Variable("eventid"), "0");
  EXPECT_EQ(page.Variable("activation_hours"), "8:00");
  EXPECT_EQ(page.Variable("validstart"), "x");
  EXPECT_EQ(page.Variable("2_CHECKED"), "checked");
  EXPECT_EQ(page.Variable("8_CHECKED"), "checked");
  EXPECT_FALSE(page.Has("4_CHECKED"));
  EXPECT_EQ(page.Variable("lastmonth_checked"), "checked");
  EXPECT_EQ(page.Variable("extra_recipent"), "a@b.c");
  EXPECT_EQ(page.Variable("mail_text"), "Disk &lt;full&gt;");
  EXPECT_FALSE(page.Has("lasturl"));
}

TEST_F(TEventPagesTest, MissingFieldsAnswer400AndStoreNothing) {
  const std::vector<TFields> requests = {
      {{"eventid", "0"}, {"txtEventDate", ""}},
      Form("mail", Later({{"lstOperatorGroup", "0"}, {"txtRecipent", "a@b.c"}})),
      Form("httpgetpost", Later({{"txtURL", "u"}, {"btnType", "1"}})),
      Form("wakeon", Later({{"txtMAC", "00-1a-2B-3c-4D-5e"}})),
  };
  for (const TFields& fields : requests) {
    EXPECT_EQ(Store(fields).status, 400) << Body(fields);
  }
  TFields noHours = Form("execwin", Later());
  std::erase_if(noHours, [](const auto& field) { return field.first == "txtHours"; });
  EXPECT_EQ(Store(noHours).status, 400);
  EXPECT_EQ(m_scheduler->GetEventCount(), 0);
}

TEST_F(TEventPagesTest, WordOutsideTheKindsIsRefusedAndStoresNothing) {
  for (const char* word : {"restartlist", "Mail", ""}) {
    EXPECT_EQ(StoreMessage(Form(word, Later())), TSettingsModule::kInvalidEventType) << word;
  }
  EXPECT_EQ(m_scheduler->GetEventCount(), 0);
}

// ---- Parameters by kind ----

TEST_F(TEventPagesTest, EachKindWritesItsParametersAndTheEditFormShowsThem) {
  const uint32_t alice = m_model.AddOperator("alice");
  const uint32_t night = m_model.AddOperatorGroup("night", {alice});
  const std::string op = std::to_string(alice);
  const std::string group = std::to_string(night);
  struct TCase {
    std::string word;
    uint32_t type;
    TFields fields;
    std::vector<std::string> params;               // 0 ... 9
    std::map<std::string, std::string> variables;  // of the edit form
  };
  const std::vector<TCase> cases = {
      {"mail",
       1,
       {{"lstOperatorGroup", group},
        {"lstOperator", op},
        {"txtRecipent", " a@b.c "},
        {"txtMailContent", "Disk <full>"}},
       {group, op, "a@b.c", "Disk <full>"},
       {{"TYPE_MAIL", "1"},
        {"TYPE_RECIPIENTS", "1"},
        {"extra_recipent", "a@b.c"},
        {"mail_text", "Disk &lt;full&gt;"}}},
      {"sms",
       2,
       {{"lstOperatorGroup", "0"},
        {"lstOperator", op},
        {"txtRecipent", "0170 1"},
        {"txtSMSContent", "up"}},
       {"", op, "0170 1", "up"},
       {{"TYPE_SMS", "1"}, {"sms_text", "up"}}},
      {"pagegate",
       11,
       {{"lstOperatorGroup", group},
        {"lstOperator", "0"},
        {"txtRecipent", "pager7"},
        {"txtPGContent", "hi"}},
       {group, "", "pager7", "hi"},
       {{"TYPE_PAGEGATE", "1"}, {"extra_recipent", "pager7"}, {"pg_text", "hi"}}},
      {"execwin",
       3,
       {{"txtProgram", "c.exe"}, {"txtParams", "-x"}},
       {"c.exe", "-x"},
       {{"TYPE_EXEC_WIN", "1"}, {"EXECPROGRAM", "c.exe"}, {"EXECPROGRAMPARAM", "-x"}}},
      {"execssh",
       4,
       {{"txtProgram", "uptime"},
        {"txtHost", "h1"},
        {"txtPort", "2222"},
        {"txtUsername", "u"},
        {"txtPassword", "s3cret"},
        {"chkTelnet", "on"}},
       {"uptime", "h1", "2222", "u", "s3cret", "1"},
       {{"TYPE_EXEC_SSH", "1"},
        {"EXECHOST", "h1"},
        {"EXECPORT", "2222"},
        {"EXECUSERNAME", "u"},
        {"USE_TELNET", "checked"}}},
      {"service_pause",
       9,
       {{"txtService", "spooler"}, {"txtHost", "h2"}},
       {"spooler", "h2"},
       {{"TYPE_SERVICE_PAUSE", "1"},
        {"TYPE_SERVICE", "1"},
        {"SERVICENAME", "spooler"},
        {"SERVICEHOST", "h2"}}},
      {"cleareventlog",
       12,
       {{"txtHost", "h3"}, {"txtLogname", "System"}},
       {"h3", "System"},
       {{"TYPE_CLEAREVENTLOG", "1"}, {"EVENTLOGHOST", "h3"}, {"EVENTLOGNAME", "System"}}},
      {"netsend",
       13,
       {{"txtUser", "bob"}, {"txtHost", "pc"}, {"txtNetSendContent", "go"}},
       {"bob", "pc", "go"},
       {{"TYPE_NETSEND", "1"}, {"username", "bob"}, {"hostname", "pc"}, {"netsend_text", "go"}}},
      {"wakeon",
       14,
       {{"txtMAC", "00-1a-2B-3c-4D-5e"}, {"txtRetryCount", "3"}, {"txtRetryInterval", "5"}},
       {"00-1a-2B-3c-4D-5e", "3", "5"},
       {{"TYPE_WAKEON", "1"},
        {"MACADDRESS", "00-1a-2B-3c-4D-5e"},
        {"RETRYCOUNT", "3"},
        {"RETRYINTERVAL", "5"}}},
      {"report",
       18,
       {{"lstReports", "4"},
        {"lstOperatorGroup", group},
        {"lstOperator", op},
        {"txtRecipent", "r@x.y"},
        {"txtUNCDir", "/srv/reports"},
        {"txtFTPHost", "ftp.x"},
        {"txtFTPPort", "2121"},
        {"txtFTPUser", "up"},
        {"txtFTPPass", "pw"}},
       {"4", group, op, "r@x.y", "/srv/reports", "ftp.x", "2121", "up", "pw"},
       {{"TYPE_REPORT", "1"},
        {"unc_dir", "/srv/reports"},
        {"ftp_host", "ftp.x"},
        {"ftp_port", "2121"},
        {"ftp_user", "up"},
        {"extra_recipent", "r@x.y"}}},
      {"httpgetpost",
       19,
       {{"txtURL", "http://h/x"},
        {"txtPort", "8080"},
        {"btnType", "2"},
        {"txtParameters", "a=1\r\nb=2"},
        {"chkSSL", "1"},
        {"txtUsername", "u"},
        {"txtPassword", "p"},
        {"txtProxyServer", "px"},
        {"txtProxyPort", "3128"}},
       {"http://h/x", "8080", "2", "a=1\nb=2", "1", "u", "p", "px", "3128"},
       {{"TYPE_HTTP_GETPOST", "1"},
        {"URL", "http://h/x"},
        {"HTTPPORT", "8080"},
        {"TYPE_2_SEL", "checked"},
        {"HTTP_PARAMETERS", "a=1\nb=2"},
        {"SSLCHECKED", "checked"},
        {"HTTPUSERNAME", "u"},
        {"HTTPPROXY", "px"},
        {"HTTPPROXYPORT", "3128"}}},
      {"trigger",
       20,
       {{"param1", ObjectId(m_web)}, {"param2", AgentId(m_web, 1)}},
       {ObjectId(m_web), AgentId(m_web, 1)},
       {{"TYPE_TRIGGER", "1"},
        {"objectName", "web &lt;1&gt;"},
        {"agentName", "smtp"},
        {"TARGET_NAMED", "1"},
        {"enum_param1", ObjectId(m_web)},
        {"enum_param2", AgentId(m_web, 1)}}},
      {"calcuptimestat",
       21,
       {{"btnType", "1"}},
       {"1"},
       {{"TYPE_REFRESH_UPTIME", "1"}, {"TYPE_1_SEL", "checked"}}},
  };
  for (const TCase& c : cases) {
    ASSERT_EQ(StoreMessage(Form(c.word, Later(c.fields))), "") << c.word;
    const TScheduledEvent* event = LastEvent();
    EXPECT_EQ(event->GetActionType(), c.type) << c.word;
    for (int i = 0; i < TScheduledEvent::kParamCount; ++i) {
      const std::string expected = i < static_cast<int>(c.params.size()) ? c.params[i] : "";
      EXPECT_EQ(event->GetParam(i).Str(), expected) << c.word << " param" << i;
    }
    const TPageCapture::TPage form = Get("settings.schedule_editevent.xsi?eventid=" + Id(event));
    EXPECT_EQ(form.templateName, "settings_schedule_event_prop.xsi") << c.word;
    EXPECT_EQ(form.Variable("event_type"), c.word);
    EXPECT_EQ(form.Variable("eventid"), Id(event));
    EXPECT_EQ(form.Variable("eventdate"), "2024-02-01");
    EXPECT_EQ(form.Variable("eventtime"), "10:00");
    for (const auto& [name, value] : c.variables) {
      EXPECT_EQ(form.Variable(name), value) << c.word << " " << name;
    }
    // No stored password ever reaches the page.
    EXPECT_EQ(form.body.find("s3cret"), std::string::npos) << c.word;
  }
  // The choices are marked in the edit form's loops.
  const TScheduledEvent* report = m_scheduler->GetEventAt(9);
  const TPageCapture::TPage form = Get("settings.schedule_editevent.xsi?eventid=" + Id(report));
  const auto selected = [&form](const char* loop, const char* name) {
    const std::vector<std::string> marks = form.LoopValues(loop, name);
    return std::count(marks.begin(), marks.end(), "selected");
  };
  EXPECT_EQ(selected("l2", "groupid_sel"), 1);
  EXPECT_EQ(selected("l3", "operatorid_sel"), 1);
}

TEST_F(TEventPagesTest, KindChangeKeepsOtherParametersAndPasswordsStay) {
  ASSERT_EQ(StoreMessage(Form("httpgetpost", Later({{"txtURL", "http://h/"},
                                                    {"txtPort", "81"},
                                                    {"btnType", "1"},
                                                    {"txtParameters", ""},
                                                    {"chkSSL", "1"},
                                                    {"txtUsername", "u"},
                                                    {"txtPassword", "p1"},
                                                    {"txtProxyServer", "px"},
                                                    {"txtProxyPort", "3128"}}))),
            "");
  TScheduledEvent* event = LastEvent();
  const std::string id = Id(event);
  // The same form again with an empty password keeps the stored one.
  ASSERT_EQ(StoreMessage(Form("httpgetpost",
                              Later({{"txtURL", "http://h/2"},
                                     {"txtPort", "0"},
                                     {"btnType", "0x"},
                                     {"txtParameters", ""},
                                     {"txtUsername", "u"},
                                     {"txtPassword", ""},
                                     {"txtProxyServer", "px"},
                                     {"txtProxyPort", ""}}),
                              id)),
            "GET or POST request must be specified");
  ASSERT_EQ(StoreMessage(Form("httpgetpost",
                              Later({{"txtURL", "http://h/2"},
                                     {"txtPort", "0"},
                                     {"btnType", "2"},
                                     {"txtParameters", ""},
                                     {"txtUsername", "u"},
                                     {"txtPassword", ""},
                                     {"txtProxyServer", "px"},
                                     {"txtProxyPort", ""}}),
                              id)),
            "");
  EXPECT_EQ(m_scheduler->GetEventCount(), 1);
  EXPECT_EQ(event->GetParam(0), "http://h/2");
  EXPECT_EQ(event->GetParam(1), "81");  // a posted 0 keeps the port
  EXPECT_EQ(event->GetParam(2), "2");
  EXPECT_EQ(event->GetParam(4), "0");  // the box not ticked
  EXPECT_EQ(event->GetParam(6), "p1");
  EXPECT_EQ(event->GetParam(8), "3128");
  // Stored as mail it keeps what mail does not write.
  ASSERT_EQ(StoreMessage(Form("mail",
                              Later({{"lstOperatorGroup", "0"},
                                     {"lstOperator", "0"},
                                     {"txtRecipent", "a@b.c"},
                                     {"txtMailContent", "m"}}),
                              id)),
            "");
  EXPECT_EQ(event->GetActionType(), 1u);
  EXPECT_EQ(event->GetParam(2), "a@b.c");
  const std::vector<std::string> kept = {"0", "u", "p1", "px", "3128"};
  for (int i = 4; i <= 8; ++i) EXPECT_EQ(event->GetParam(i).Str(), kept[i - 4]) << i;
}

TEST_F(TEventPagesTest, PostedZeroClearsGroupOperatorAndReport) {
  const uint32_t alice = m_model.AddOperator("alice");
  const uint32_t night = m_model.AddOperatorGroup("night", {alice});
  ASSERT_EQ(StoreMessage(Form("mail", Later({{"lstOperatorGroup", std::to_string(night)},
                                             {"lstOperator", std::to_string(alice)},
                                             {"txtRecipent", ""}}))),
            "");
  TScheduledEvent* event = LastEvent();
  ASSERT_EQ(StoreMessage(Form(
                "mail",
                Later({{"lstOperatorGroup", "0"}, {"lstOperator", "0"}, {"txtRecipent", "a@b.c"}}),
                Id(event))),
            "");
  EXPECT_EQ(event->GetParam(0), "");
  EXPECT_EQ(event->GetParam(1), "");
  // The report's choice, through the store itself (the page refuses report 0 first).
  TNameValueList form;
  for (const auto& [name, value] :
       Form("report", Later({{"lstReports", "4"}, {"lstOperatorGroup", std::to_string(night)}}),
            Id(event))) {
    form.AddPair(TString(name), TString(value));
  }
  TString error;
  ASSERT_TRUE(m_module->StoreEvent(form, false, error)) << error.Str();
  EXPECT_EQ(event->GetParam(0), "4");
  EXPECT_EQ(event->GetParam(1).Str(), std::to_string(night));
  TNameValueList cleared;
  for (const auto& [name, value] : Form("report", Later({{"lstReports", "0"}}), Id(event))) {
    cleared.AddPair(TString(name), TString(value));
  }
  ASSERT_TRUE(m_module->StoreEvent(cleared, false, error));
  EXPECT_EQ(event->GetParam(0), "");
  EXPECT_EQ(event->GetParam(1), "");
}

// ---- The timing the store writes ----

TEST_F(TEventPagesTest, StoreWritesTheTiming) {
  // Repeating with a period: bits 1, 2, 3; the weekdays or-ed.
  ASSERT_EQ(StoreMessage(Form("execwin", {{"chkDay", "2"},
                                          {"chkDay", "8"},
                                          {"txtHours", "08:00"},
                                          {"txtValidStart", "2024-02-01"},
                                          {"txtValidStop", "2024-03-01"},
                                          {"txtDayInMonth", "5"}})),
            "");
  TScheduledEvent* event = LastEvent();
  const std::string id = Id(event);
  EXPECT_EQ(event->GetDayFlags(), 10u);
  EXPECT_EQ(event->GetFlags(), 2u | 4u | 8u);
  EXPECT_EQ(event->GetStartDateString(), "2024-02-01");
  EXPECT_EQ(event->GetEndDateString(), "2024-03-01");
  EXPECT_EQ(event->GetHours(), "08:00");
  EXPECT_EQ(event->GetDaysOfMonth(), "5");
  const TTime from = event->GetActiveFrom();
  // Without a start date the times stay, their bits cleared; no month end clears bit 0.
  ASSERT_EQ(
      StoreMessage(Form(
          "execwin",
          {{"chkLastInMonth", "1"}, {"txtHours", "09:00"}, {"txtValidStop", "2024-04-01"}}, id)),
      "");
  EXPECT_EQ(event->GetFlags(), 2u | 1u);
  EXPECT_EQ(event->GetActiveFrom().GetValue(), from.GetValue());
  EXPECT_EQ(event->GetEndDateString(), "2024-03-01");
  ASSERT_EQ(StoreMessage(Form("execwin", {{"txtDayInMonth", "1"}, {"txtHours", "09:00"}}, id)), "");
  EXPECT_EQ(event->GetFlags(), 2u);
  // Run-once: a run before is forgotten, the weekdays and hours stay in the record.
  event->SetLastRun(TTime(1000));
  ASSERT_EQ(StoreMessage(Form("execwin", Later({{"chkExpireSingle", "1"}}), id)), "");
  EXPECT_EQ(event->GetFlags(), 4u | 16u);
  EXPECT_EQ(event->GetLastRun().GetValue(), 0);
  EXPECT_EQ(event->GetStartDateString(), "2024-02-01");
  EXPECT_EQ(event->GetStartTimeString(), "10:00");
  EXPECT_EQ(event->GetHours(), "09:00");
  // A deleted event's id makes a new event with a new id.
  const uint32_t oldId = event->GetId();
  TString error;
  ASSERT_TRUE(m_module->DeleteEvent(oldId, error));
  ASSERT_EQ(StoreMessage(Form("execwin", Later(), std::to_string(oldId))), "");
  ASSERT_EQ(m_scheduler->GetEventCount(), 1);
  EXPECT_NE(LastEvent()->GetId(), oldId);
}

TEST_F(TEventPagesTest, EditFormShowsTheTimingItsBitsAllow) {
  TRefPtr<TScheduledEvent> kindless = MakeRef<TScheduledEvent>(TTime(0));
  kindless->SetId(900);
  kindless->SetFlags(TScheduledEvent::kFlagRecurring);
  kindless->SetDayFlags(65);
  kindless->SetActiveFrom(TTime(86400 * 20000));
  m_scheduler->AddEvent(kindless);
  const TPageCapture::TPage page = Get("settings.schedule_editevent.xsi?eventid=900");
  EXPECT_EQ(page.templateName, "settings_schedule_event_prop.xsi");
  EXPECT_FALSE(page.Has("event_type"));
  EXPECT_EQ(page.Variable("validstart"), "");
  EXPECT_EQ(page.Variable("1_CHECKED"), "checked");
  EXPECT_EQ(page.Variable("64_CHECKED"), "checked");
  EXPECT_FALSE(page.Has("2_CHECKED"));
  EXPECT_FALSE(page.Has("eventdate"));
  EXPECT_EQ(page.Variable("lasturl"), kListPage);
  // A kindless event can be deleted.
  EXPECT_EQ(Get("settings.schedule_deleteevent.xsi?eventid=900").location, kListPage);
  EXPECT_EQ(m_scheduler->GetEventCount(), 0);
  // Gone: the message page; no id: 400.
  EXPECT_EQ(Get("settings.schedule_editevent.xsi?eventid=900").message,
            TSettingsModule::kEventDeleted);
  EXPECT_EQ(Get("settings.schedule_editevent.xsi").status, 400);
}

TEST_F(TEventPagesTest, TypeChoiceAndEmptyForms) {
  EXPECT_EQ(Get("settings.schedule_newevent.xsi").templateName,
            "settings_schedule_eventselect3.xsi");
  TPageCapture::TPage page = Get("settings.schedule_eventproperties.xsi?lstEventType=httpgetpost");
  EXPECT_EQ(page.Variable("TYPE_HTTP_GETPOST"), "1");
  EXPECT_EQ(page.Variable("TYPE_1_SEL"), "checked");
  EXPECT_EQ(page.Variable("HTTPPORT"), "80");
  EXPECT_FALSE(page.Has("eventid"));
  page = Get("settings.schedule_eventproperties.xsi?lstEventType=httpgetpost&eventid=5");
  EXPECT_FALSE(page.Has("HTTPPORT"));
  EXPECT_FALSE(page.Has("TYPE_1_SEL"));
  page = Get("settings.schedule_eventproperties.xsi?lstEventType=report");
  EXPECT_EQ(page.Variable("ftp_port"), "21");
  page = Get("settings.schedule_eventproperties.xsi?lstEventType=%3Cb%3E");
  EXPECT_EQ(page.Variable("event_type"), "&lt;b&gt;");
  for (const char* flag : {"TYPE_MAIL", "TYPE_TRIGGER", "TYPE_RESTART"}) {
    EXPECT_FALSE(page.Has(flag)) << flag;
  }
  page = Get("settings.schedule_eventproperties.xsi?lstEventType=mail");
  EXPECT_EQ(page.Variable("TYPE_MAIL"), "1");
  // Cancel leads back to the list.
  EXPECT_EQ(
      m_capture.Post("settings.schedule_eventproperties.xsi", "btnCancel=Cancel", m_admin).location,
      kListPage);
}

// ---- The trigger target's choice and the look-ups ----

TEST_F(TEventPagesTest, SelectionListsObjectsThenAgentsAndNeverStores) {
  Agent(m_web, 0)->SetInDependencyTree(true);
  TFields step0 = Form("trigger", Later({{"enumerate", "1"}, {"enumstep", "0"}}));
  TPageCapture::TPage page = Store(step0);
  EXPECT_EQ(page.templateName, "settings_schedule_event_prop.xsi");
  EXPECT_EQ(page.Variable("enumSelect"), "object");
  EXPECT_EQ(page.Variable("showEnumerate"), "1");
  EXPECT_EQ(page.Variable("enum_nextstep"), "1");
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemName"),
            (std::vector<std::string>{"web &lt;1&gt;", "db"}));
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemValue"),
            (std::vector<std::string>{ObjectId(m_web), ObjectId(m_db)}));
  EXPECT_FALSE(page.Has("error"));

  page = Store(
      Form("trigger", Later({{"enumerate", "1"}, {"enumstep", "1"}, {"param1", ObjectId(m_web)}})));
  EXPECT_EQ(page.Variable("enumSelect"), "agent");
  EXPECT_EQ(page.Variable("enum_param1"), ObjectId(m_web));
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemName"), std::vector<std::string>{"smtp"});
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemValue"), std::vector<std::string>{AgentId(m_web, 1)});

  Agent(m_db, 0)->SetInDependencyTree(true);
  page = Store(
      Form("trigger", Later({{"enumerate", "1"}, {"enumstep", "1"}, {"param1", ObjectId(m_db)}})));
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemName"),
            std::vector<std::string>{"No suitable agent found"});
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemValue"), std::vector<std::string>{"0"});

  // A chosen target is named; a failed check is not shown in a selection request.
  TFields chosen = Trigger(m_web, 1);
  chosen.push_back({"enumerate", "1"});
  chosen.push_back({"enumstep", "2"});
  chosen.push_back({"txtHours", "8:00"});
  page = Store(Form("trigger", chosen));
  EXPECT_EQ(page.Variable("objectName"), "web &lt;1&gt;");
  EXPECT_EQ(page.Variable("agentName"), "smtp");
  EXPECT_FALSE(page.Has("showEnumerate"));
  EXPECT_FALSE(page.Has("settings_error"));
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemName").size(), 0u);
  EXPECT_EQ(m_scheduler->GetEventCount(), 0);
}

TEST_F(TEventPagesTest, OwnObjectsRightNarrowsTheChoiceAndTheStore) {
  const uint32_t own = m_model.AddOperator("own");
  const uint32_t team = m_model.AddOperatorGroup("team", {own});
  m_db->SetOperatorGroupId(team);
  const std::string session = m_capture.LogIn("own", "pw");
  TPageCapture::TPage page =
      Store(Form("trigger", Later({{"enumerate", "1"}, {"enumstep", "0"}})), session);
  EXPECT_EQ(page.LoopValues("lEnum", "enumItemName"), std::vector<std::string>{"db"});
  page = Store(Form("trigger", Trigger(m_web, 1)), session);
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  EXPECT_EQ(m_scheduler->GetEventCount(), 0);
  EXPECT_EQ(Store(Form("trigger", Trigger(m_db, 0)), session).location, kListPage);
  EXPECT_EQ(m_scheduler->GetEventCount(), 1);
}

TEST_F(TEventPagesTest, LookUpsOfObjectsAndAgents) {
  TNameValueList list;
  EXPECT_TRUE(m_module->GetObjectNameList(TSettingsPages::kObjectNames, list, 0));
  EXPECT_EQ(list.GetRecords().GetCount(), 2);
  EXPECT_EQ(list.GetRecords().GetAt(1).GetText("name"), "db");
  EXPECT_EQ(list.GetRecords().GetAt(1).GetText("id"), ObjectId(m_db).c_str());
  for (const int kind : {1, 4}) {
    TNameValueList none;
    EXPECT_TRUE(m_module->GetObjectNameList(kind, none, m_web->GetId()));
    EXPECT_EQ(none.GetRecords().GetCount(), 0);
  }
  TNameValueList agents;
  EXPECT_TRUE(m_module->GetObjectNameList(TSettingsPages::kAgentNames, agents, m_web->GetId()));
  ASSERT_EQ(agents.GetRecords().GetCount(), 2);
  EXPECT_EQ(agents.GetRecords().GetAt(0).GetText("hasdependency"), "0");
  TNameValueList missing;
  EXPECT_FALSE(m_module->GetObjectNameList(TSettingsPages::kAgentNames, missing, 999999));

  TNameValueList names;
  TString error;
  ASSERT_TRUE(m_module->GetObjectName(m_web->GetId(), Agent(m_web, 1)->GetId(), names, error));
  EXPECT_EQ(names.GetText("objectname"), "web <1>");
  EXPECT_EQ(names.GetRecords().GetAt(0).GetText("name"), "smtp");
  TNameValueList foreign;
  EXPECT_FALSE(m_module->GetObjectName(m_web->GetId(), Agent(m_db, 0)->GetId(), foreign, error));
  EXPECT_EQ(error, "Agent has been deleted");
  EXPECT_FALSE(m_module->GetObjectName(999999, 1, foreign, error));

  // Without objects the list is empty, and true.
  {
    TWriteGuard objects(m_model.Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(1000));
    TObjectStore& store = m_model.Core().GetModel().GetObjectStore();
    store.RemoveObjectRecord(m_web->GetId());
    store.RemoveObjectRecord(m_db->GetId());
    // Their agents hold them by reference: kept aside, the store takes the agents off when it
    // ends, as a deletion does.
    store.KeepRemovedObject(m_web);
    store.KeepRemovedObject(m_db);
  }
  TNameValueList empty;
  EXPECT_TRUE(m_module->GetObjectNameList(TSettingsPages::kObjectNames, empty, 0));
  EXPECT_EQ(empty.GetRecords().GetCount(), 0);
}

// ---- The scheduled-trigger mark ----

TEST_F(TEventPagesTest, TriggerMarkFollowsStoresAndDeletes) {
  const TRefPtr<TTavrixPlugin> http = Agent(m_web, 0);
  const TRefPtr<TTavrixPlugin> smtp = Agent(m_web, 1);
  ASSERT_EQ(StoreMessage(Form("trigger", Trigger(m_web, 0))), "");
  const std::string first = Id(LastEvent());
  ASSERT_EQ(StoreMessage(Form("trigger", Trigger(m_web, 0))), "");
  const std::string second = Id(LastEvent());
  EXPECT_TRUE(http->IsManualTest());
  // Retargeted: the old agent keeps its mark while the other event names it.
  ASSERT_EQ(StoreMessage(Form("trigger", Trigger(m_web, 1), second)), "");
  EXPECT_TRUE(http->IsManualTest());
  EXPECT_TRUE(smtp->IsManualTest());
  // Deleted: the mark goes with the last event that names the agent.
  EXPECT_EQ(Get("settings.schedule_deleteevent.xsi?eventid=" + first).location, kListPage);
  EXPECT_FALSE(http->IsManualTest());
  // Another kind: the agent it named loses its mark.
  ASSERT_EQ(StoreMessage(Form("execwin", Later(), second)), "");
  EXPECT_FALSE(smtp->IsManualTest());
  // A missing event id deletes nothing and is no error.
  EXPECT_EQ(Get("settings.schedule_deleteevent.xsi?eventid=424242").location, kListPage);
  EXPECT_EQ(Get("settings.schedule_deleteevent.xsi").status, 400);
}

TEST_F(TEventPagesTest, TriggerMarkLeavesTreeAgentsAndBusyAgentsAlone) {
  const TRefPtr<TTavrixPlugin> http = Agent(m_web, 0);
  ASSERT_EQ(StoreMessage(Form("trigger", Trigger(m_web, 0))), "");
  ASSERT_TRUE(http->IsManualTest());
  http->SetInDependencyTree(true);
  TString error;
  ASSERT_TRUE(m_module->DeleteEvent(LastEvent()->GetId(), error));
  EXPECT_TRUE(http->IsManualTest());
  EXPECT_FALSE(m_module->UpdateAgentTriggerMark(m_web->GetId(), http->GetId()));
  EXPECT_TRUE(http->IsManualTest());
  http->SetInDependencyTree(false);
  {
    THeldLock held(http->GetLock());
    EXPECT_FALSE(m_module->UpdateAgentTriggerMark(m_web->GetId(), http->GetId()));
    EXPECT_TRUE(http->IsManualTest());
  }
  EXPECT_TRUE(m_module->UpdateAgentTriggerMark(m_web->GetId(), http->GetId()));
  EXPECT_FALSE(http->IsManualTest());
  EXPECT_FALSE(m_module->UpdateAgentTriggerMark(999999, http->GetId()));
  EXPECT_FALSE(m_module->UpdateAgentTriggerMark(m_web->GetId(), 999999));
}

TEST_F(TEventPagesTest, StoredTriggerEventAsksForTheTestAtItsMinute) {
  ASSERT_EQ(StoreMessage(Form("trigger", {{"txtEventDate", "2024-01-10"},
                                          {"txtEventTime", "12:05"},
                                          {"param1", ObjectId(m_web)},
                                          {"param2", AgentId(m_web, 1)}})),
            "");
  const TPtrArray<TRefPtr<TTavrixObject>> objects;
  // The run asks the fake context, which records the tests asked for.
  m_scheduler->SetContext(&m_actions);
  SetClock(2024, 1, 10, 12, 4);
  m_scheduler->Run(objects);
  EXPECT_TRUE(m_actions.GetRequests().empty());
  SetClock(2024, 1, 10, 12, 5);
  m_scheduler->Run(objects);
  EXPECT_EQ(m_actions.GetRequests(),
            std::vector<std::string>{"trigger " + ObjectId(m_web) + " " + AgentId(m_web, 1)});
}

TEST_F(TEventPagesTest, BusySchedulerShowsTheLockMessageAndChangesNothing) {
  ASSERT_EQ(StoreMessage(Form("execwin", Later())), "");
  const std::string id = Id(LastEvent());
  THeldLock scheduler(m_model.Core().GetListLocks().Get(TListLocks::kScheduler));
  EXPECT_EQ(StoreMessage(Form("execwin", Later())), kListsLockedText);
  EXPECT_EQ(Get("settings.schedule_editevent.xsi?eventid=" + id).message, kListsLockedText);
  EXPECT_EQ(Get("settings.schedule_deleteevent.xsi?eventid=" + id).message, kListsLockedText);
  EXPECT_EQ(m_scheduler->GetEventCount(), 1);
}

// ---- Confirmation and list ----

TEST_F(TEventPagesTest, ConfirmationAndListShowTheEvent) {
  ASSERT_EQ(StoreMessage(Form("execwin", {{"chkDay", "2"}, {"txtHours", "08:00"}})), "");
  const std::string id = Id(LastEvent());
  TPageCapture::TPage page = Get("settings.schedule_confirmremoveevent.xsi?eventid=" + id +
                                 "&lasturl=settings.schedule_list.xsi");
  EXPECT_EQ(page.templateName, "settings_schedule_confirmdeleteevent.xsi");
  EXPECT_EQ(page.Variable("event_description").rfind("Execute Windows command", 0), 0u);
  EXPECT_EQ(page.Variable("eventid"), id);
  EXPECT_NE(page.body.find("settings.schedule_deleteevent.xsi?eventid=" + id), std::string::npos);
  EXPECT_EQ(Get("settings.schedule_confirmremoveevent.xsi?eventid=1").message,
            TSettingsModule::kEventDeleted);
  EXPECT_EQ(Get("settings.schedule_confirmremoveevent.xsi").status, 400);
  page = Get(kListPage);
  EXPECT_EQ(page.LoopValues("l3", "eventid"), std::vector<std::string>{id});
  EXPECT_NE(page.body.find("settings.schedule_editevent.xsi?eventid=" + id), std::string::npos);
  // The timing is markup the event built: no escaped tag in the page.
  EXPECT_EQ(page.body.find("&lt;"), std::string::npos);
}

}  // namespace
}  // namespace ov
