// The pages of single alarm actions through a real web server over the real core model: each
// kind stored through the form, read back by the module and shown in the edit form; the
// order of actions of equal position; every check of the store with its message; the stored
// passwords and community kept and never shown; the form shown again; a list or action gone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/Escaping.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

using TPairs = std::map<std::string, std::string>;

class TActionPagesTest : public ::testing::Test {
 protected:
  TActionPagesTest() : m_module(m_model.Core().GetPageContext(), 50) {
    m_capture.SetSettingsModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0xFFFFF);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    uint32_t listId = 0;
    TString error;
    EXPECT_TRUE(m_module.CreateActionList(listId, "night", "", false, error));
    m_listId = listId;
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TAlarmActionList* List() {
    return Core().GetModel().GetActionListStore().FindActionList(m_listId);
  }
  std::string ListArg() const { return "listid=" + std::to_string(m_listId); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& body) {
    return m_capture.Post("settings.storeaction.xsi", body, m_admin);
  }
  // Stores through the page; the new action's id (the one stored last with the highest id),
  // or the given id.
  uint32_t Store(const std::string& fields, uint32_t actionId = 0) {
    std::string body = ListArg() + "&" + fields;
    if (actionId != 0) body += "&taskid=" + std::to_string(actionId);
    const TPageCapture::TPage page = Post(body);
    EXPECT_EQ(page.status, 302) << page.Variable("settings_error") << page.message;
    EXPECT_EQ(page.location, "settings.actionlist_edit.xsi?" + ListArg());
    if (actionId != 0) return actionId;
    uint32_t newest = 0;
    for (int i = 0; i < List()->GetActionCount(); ++i) {
      newest = std::max(newest, List()->GetActionAt(i)->GetId());
    }
    return newest;
  }
  TPairs Action(uint32_t actionId) {
    TNameValueList pairs;
    TString error;
    EXPECT_TRUE(m_module.GetAction(m_listId, actionId, pairs, error)) << error.Str();
    TPairs result;
    for (int i = 0; i < pairs.GetPairCount(); ++i) {
      result[pairs.GetPair(i).GetName().Str()] = pairs.GetPair(i).GetValue().Str();
    }
    EXPECT_EQ(pairs.GetPairCount(), 36);
    return result;
  }
  TPageCapture::TPage Edit(uint32_t actionId) {
    return Get("settings.actionlist_edittask.xsi?" + ListArg() +
               "&taskid=" + std::to_string(actionId));
  }
  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (int i = 0; i < List()->GetActionCount(); ++i) {
      ids.push_back(List()->GetActionAt(i)->GetId());
    }
    return ids;
  }

  TModelTestCore m_model;
  TSettingsModule m_module;
  TPageCapture m_capture;
  std::string m_admin;
  uint32_t m_listId = 0;
};

// Every form word stored, read back as pairs and shown in the edit form.
TEST_F(TActionPagesTest, EachKindStoredAndEdited) {
  static const struct {
    const char* fields;
    int type;
    TPairs pairs;      // of GetAction
    TPairs variables;  // of the edit form ("<absent>": not set)
  } kCases[] = {
      {"actiontype=mail&txtOrder=1&chkSendOperator=on&chkShortMsg=on&txtMailRecipent=%20a%40b.c",
       1,
       {{"type", "Send mail"},
        {"mailgroup", "0"},
        {"usesendoperator", "1"},
        {"shortmessage", "1"},
        {"extrarecipent", " a@b.c"}},
       {{"TYPE_MAIL", "1"},
        {"MAILRECIPENT", " a@b.c"},
        {"checkedSG", "<absent>"},
        {"checkedSO", "checked"},
        {"checkedShortMsg", "checked"}}},
      {"actiontype=sms&txtOrder=2&chkSendGroup=on&txtSMSRecipent=0170-1",
       2,
       {{"smsgroup", "1"}, {"usesendoperator", "0"}, {"extrarecipent", "0170-1"}},
       {{"TYPE_SMS", "1"},
        {"SMSRECIPENT", "0170-1"},
        {"checkedSG", "checked"},
        {"checkedSO", "<absent>"}}},
      {"actiontype=execwin&txtOrder=3&txtProgram=a%3Cb&txtParams=%2Fq",
       3,
       {{"exec", "a<b"}, {"execparam", "/q"}},
       {{"TYPE_EXEC_WIN", "1"}, {"EXECPROGRAM", "a&lt;b"}, {"EXECPROGRAMPARAM", "/q"}}},
      {"actiontype=execssh&txtOrder=4&txtProgram=ls&txtHost=h1&txtPort=2222&txtUsername=u"
       "&txtPassword=s3&chkTelnet=on",
       4,
       {{"exec", "ls"},
        {"host", "h1"},
        {"port", "2222"},
        {"user", "u"},
        {"pass", "s3"},
        {"telnet", "1"}},
       {{"TYPE_EXEC_SSH", "1"},
        {"EXECPROGRAM", "ls"},
        {"EXECHOST", "h1"},
        {"EXECPORT", "2222"},
        {"EXECUSERNAME", "u"},
        {"EXECPASSWORD", "******"},
        {"USE_TELNET", "checked"}}},
      {"actiontype=restartlist&txtOrder=%205%20",
       6,
       {{"pos", "5"}, {"type", "List reset"}},
       {{"TYPE_RESTART", "1"}, {"taskorder", "5"}}},
      {"actiontype=service_stop&txtOrder=6&txtService=sp%3Cx&txtHost=m",
       7,
       {{"servicename", "sp<x"}, {"servicehost", "m"}},
       {{"TYPE_SERVICE_STOP", "1"}, {"SERVICENAME", "sp&lt;x"}, {"SERVICEHOST", "m"}}},
      {"actiontype=service_start&txtOrder=6&txtService=s",
       8,
       {{"servicename", "s"}},
       {{"TYPE_SERVICE_START", "1"}}},
      {"actiontype=service_pause&txtOrder=6&txtService=s", 9, {}, {{"TYPE_SERVICE_PAUSE", "1"}}},
      {"actiontype=service_continue&txtOrder=6&txtService=s",
       10,
       {},
       {{"TYPE_SERVICE_CONTINUE", "1"}}},
      {"actiontype=service_restart&txtOrder=6&txtService=s",
       15,
       {},
       {{"TYPE_SERVICE_RESTART", "1"}, {"actiontype", "service_restart"}}},
      {"actiontype=pagegate&txtOrder=7&txtPGRecipent=pg&chkSendGroup=on&chkShortMsg=on",
       11,
       {{"pgrecipent", "pg"}, {"usesendgroup", "1"}, {"shortmessage", "1"}},
       {{"TYPE_PAGEGATE", "1"},
        {"PGRECIPENT", "pg"},
        {"checkedSG", "checked"},
        {"checkedShortMsg", "checked"},
        {"checkedSO", "<absent>"}}},
      {"actiontype=cleareventlog&txtOrder=8&txtHost=w&txtLogname=System",
       12,
       {{"host", "w"}, {"logname", "System"}},
       {{"TYPE_CLEAREVENTLOG", "1"}, {"EVENTLOGHOST", "w"}, {"EVENTLOGNAME", "System"}}},
      {"actiontype=netsend&txtOrder=9&txtHost=w&txtUser=bob",
       13,
       {{"host", "w"}, {"user", "bob"}},
       {{"TYPE_NETSEND", "1"}, {"HOSTNAME", "w"}, {"USERNAME", "bob"}}},
      {"actiontype=wakeon&txtOrder=10&txtMAC=%2000-1a-2B-3c-4D-5e%20&txtRetryCount=3"
       "&txtRetryInterval=65535",
       14,
       {{"mac", "00-1a-2B-3c-4D-5e"}, {"retrycount", "3"}, {"retrydelay", "65535"}},
       {{"TYPE_WAKEON", "1"},
        {"MACADDRESS", "00-1a-2B-3c-4D-5e"},
        {"RETRYCOUNT", "3"},
        {"RETRYINTERVAL", "65535"}}},
      {"actiontype=snmp_set&txtOrder=11&txtHost=%20sw%20&txtCommunity=priv&txtOID=1.3.6&"
       "txtValue=7&lstSyntaxType=4",
       17,
       {{"host", "sw"}, {"community", "priv"}, {"oid", "1.3.6"}, {"value", "7"}, {"syntax", "4"}},
       {{"TYPE_SNMPSET", "1"},
        {"SNMPHOST", "sw"},
        {"SNMPCOMMUNITY", "******"},
        {"SNMPOID", "1.3.6"},
        {"SNMPVALUE", "7"},
        {"syntax_4_selected", "selected"}}},
      {"actiontype=httpgetpost&txtOrder=12&txtURL=%2Fx&btnType=2&chkSSL=on&txtParameters="
       "a%3D1%0D%0Ab%3D2%0D%0A&txtUsername=u&txtPassword=p&txtPort=&txtProxyServer=px"
       "&txtProxyPort=3128",
       19,
       {{"url", "/x"},
        {"reqtype", "2"},
        {"ssl", "1"},
        {"execparam", "a=1\nb=2"},
        {"user", "u"},
        {"pass", "p"},
        {"port", "80"},
        {"proxyaddress", "px"},
        {"proxyport", "3128"}},
       {{"TYPE_HTTP_GETPOST", "1"},
        {"URL", "/x"},
        {"TYPE_2_SEL", "checked"},
        {"SSLCHECKED", "checked"},
        {"HTTP_PARAMETERS", "a=1\nb=2"},
        {"HTTPUSERNAME", "u"},
        {"HTTPPASSWORD", "******"},
        {"HTTPPORT", "80"},
        {"HTTPPROXY", "px"},
        {"HTTPPROXYPORT", "3128"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const uint32_t id = Store(c.fields);
    ASSERT_NE(id, 0u);
    TPairs pairs = Action(id);
    EXPECT_EQ(pairs["etype"], std::to_string(c.type));
    EXPECT_EQ(pairs["id"], std::to_string(id));
    for (const auto& [name, value] : c.pairs) EXPECT_EQ(pairs[name], value) << name;
    const TPageCapture::TPage page = Edit(id);
    EXPECT_EQ(page.templateName, "settings_newaction2.xsi");
    EXPECT_EQ(page.Variable("taskid"), std::to_string(id));
    EXPECT_EQ(page.Variable("listid"), std::to_string(m_listId));
    EXPECT_EQ(page.Variable("taskorder"), pairs["pos"]);
    EXPECT_FALSE(page.Has("newtask"));
    for (const auto& [name, value] : c.variables) {
      if (value == "<absent>") {
        EXPECT_FALSE(page.Has(name)) << name;
      } else {
        EXPECT_EQ(page.Variable(name), value) << name;
      }
    }
    // No stored secret reaches the page.
    for (const char* secret : {"s3", "priv"}) {
      EXPECT_EQ(page.body.find(std::string("value=\"") + secret + "\""), std::string::npos);
    }
  }
  // A proxy port 0 is not shown; an action of a kind without a form shows none.
  const uint32_t http = Store("actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=81");
  EXPECT_FALSE(Edit(http).Has("HTTPPROXYPORT"));
  EXPECT_FALSE(Edit(http).Has("HTTPPASSWORD"));
  {
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    List()->FindAction(http)->SetType(TAlarmAction::kCreateReport);
  }
  const TPageCapture::TPage other = Edit(http);
  EXPECT_FALSE(other.Has("actiontype"));
  EXPECT_FALSE(other.Has("TYPE_HTTP_GETPOST"));
  EXPECT_FALSE(other.Has("URL"));
}

// A store of another kind keeps every field it does not set; GetAction gives the short
// message as 0/1 and the other flags as their stored bytes.
TEST_F(TActionPagesTest, OtherKindKeepsFieldsAndFlagBytes) {
  const uint32_t id =
      Store("actiontype=mail&txtOrder=1&chkSendGroup=on&chkShortMsg=on&txtMailRecipent=");
  Store("actiontype=sms&txtOrder=2&chkSendOperator=on&txtSMSRecipent=1", id);
  TPairs pairs = Action(id);
  EXPECT_EQ(pairs["etype"], "2");
  EXPECT_EQ(pairs["shortmessage"], "1");
  EXPECT_EQ(pairs["mailgroup"], "1");
  EXPECT_EQ(pairs["smsgroup"], "0");
  EXPECT_EQ(pairs["pos"], "2");
  {
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    TAlarmAction* action = List()->FindAction(id);
    action->SetShortMessage(5);
    action->SetMailToGroup(2);
    action->SetTelnet(3);
    action->SetNetFlag(4);
    action->SetServiceFlag(6);
    action->SetHttps(7);
    action->SetReboot(1);
  }
  pairs = Action(id);
  EXPECT_EQ(pairs["shortmessage"], "1");
  EXPECT_EQ(pairs["mailgroup"], "2");
  EXPECT_EQ(pairs["telnet"], "3");
  EXPECT_EQ(pairs["netmsggroup"], "4");
  EXPECT_EQ(pairs["restartservice"], "6");
  EXPECT_EQ(pairs["ssl"], "7");
  // Back to mail: the group mark "2" shows checked.
  Store("actiontype=mail&txtOrder=2&chkSendGroup=on&txtMailRecipent=", id);
  EXPECT_EQ(Edit(id).Variable("checkedSG"), "checked");
  EXPECT_EQ(List()->FindAction(id)->GetReboot(), 1);
}

// A new action goes behind the actions of lower or equal position; one stored again at its
// old position moves behind its equals.
TEST_F(TActionPagesTest, OrderOfEqualPositions) {
  const uint32_t a = Store("actiontype=restartlist&txtOrder=2");
  const uint32_t b = Store("actiontype=restartlist&txtOrder=1");
  const uint32_t c = Store("actiontype=restartlist&txtOrder=2");
  const uint32_t d = Store("actiontype=restartlist&txtOrder=3");
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{b, a, c, d}));
  Store("actiontype=restartlist&txtOrder=2", a);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{b, c, a, d}));
  Store("actiontype=restartlist&txtOrder=9", b);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{c, a, d, b}));
}

// Every check: the message of the last failing one; nothing is stored.
TEST_F(TActionPagesTest, ChecksShowTheLastFailingMessage) {
  static const struct {
    const char* fields;
    const char* message;
  } kCases[] = {
      {"actiontype=restartlist&txtOrder=abc", "Alarm number must be > 0"},
      {"actiontype=restartlist&txtOrder=12a", "Invalid alarm number entered"},
      {"actiontype=restartlist&txtOrder=", "Alarm number must be > 0"},
      {"actiontype=restartlist&txtOrder=0", "Alarm number must be > 0"},
      {"actiontype=restartlist&txtOrder=99999999999", "Invalid alarm number entered"},
      {"actiontype=restartlist", ""},
      {"actiontype=mail&txtOrder=x&txtMailRecipent=a%40%40b", "Invalid email address"},
      {"actiontype=mail&txtOrder=1&txtMailRecipent=", "Operator, group or recipient is required"},
      {"actiontype=mail&txtOrder=1&chkSendGroup=on", "Invalid email address"},
      {"actiontype=sms&txtOrder=1&txtSMSRecipent=12a", "Invalid SMS number"},
      {"actiontype=sms&txtOrder=1&txtSMSRecipent=%20", "Operator, group or recipient is required"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=2a", "Invalid SSH2 port number"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls", "Invalid SSH2 port number"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=65536", "Invalid SSH2 port number"},
      {"actiontype=execssh&txtOrder=1&txtProgram=%20&txtPort=22", "Command can't be empty"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=22&txtHost=h%0D%0AX",
       "Invalid character entered"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=22&txtUsername=u%0A",
       "Invalid character entered"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=22&txtPassword=p%0D",
       "Invalid character entered"},
      {"actiontype=service_restart&txtOrder=1", "Service name can't be empty"},
      {"actiontype=service_stop&txtOrder=1&txtService=%09", "Service name can't be empty"},
      {"actiontype=pagegate&txtOrder=1&txtPGRecipent=", "Operator, group or recipient is required"},
      {"actiontype=pagegate&txtOrder=1&txtPGRecipent=a%0Db", "Invalid character entered"},
      {"actiontype=cleareventlog&txtOrder=1&txtLogname=%20", "Logname is required"},
      {"actiontype=netsend&txtOrder=1&txtUser=", "Username is required"},
      {"actiontype=wakeon&txtOrder=1&txtMAC=00-11&txtRetryCount=1&txtRetryInterval=1",
       "MAC-address is invalid"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=&txtRetryInterval=1",
       "Packet count is required"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=0&txtRetryInterval=1",
       "Packet count must be > 0"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=0&txtRetryInterval=0",
       "Interval must be > 0 seconds"},
      {"actiontype=wakeon&txtOrder=x&txtRetryCount=0&txtRetryInterval=0",
       "Alarm number must be > 0"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=a&txtRetryInterval=1",
       "Invalid packet count specified"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=65536&txtRetryInterval=1",
       "Invalid packet count specified"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=1&txtRetryInterval=65536",
       "Invalid interval specified"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=1", "Interval is required"},
      {"actiontype=wakeon&txtOrder=1&txtRetryCount=1&txtRetryInterval=", "Interval is required"},
      {"actiontype=snmp_set&txtOrder=1&txtOID=1&txtValue=1", "Community is required"},
      {"actiontype=snmp_set&txtOrder=1&txtCommunity=******&txtOID=1&txtValue=1",
       "Community is required"},
      {"actiontype=snmp_set&txtOrder=1&txtCommunity=c&txtValue=1", "OID is required"},
      {"actiontype=snmp_set&txtOrder=1&txtCommunity=c&txtOID=1", "Value is required"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=3&txtPort=80", "Request type is required"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=&txtPort=80", "Request type is required"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=8a", "Invalid port number"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1", "Invalid port number"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=65536", "Invalid port number"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtProxyPort=x",
       "Invalid proxy port number"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtProxyPort=65536",
       "Invalid proxy port number"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtParameters=%3Da",
       "Invalid HTTP parameter specified"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtParameters=a%3D1%0Ab",
       "Invalid HTTP parameter specified"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtParameters=a%3D1%0A%0D%0D%0Ab%"
       "3D2",
       "Invalid HTTP parameter specified"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtUsername=u%0D%0AX",
       "Invalid character entered"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtURL=%2Fa%0Ab",
       "Invalid character entered"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtProxyServer=p%0Aq",
       "Invalid character entered"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtPassword=a%0Db",
       "Invalid character entered"},
      {"actiontype=httpgetpost&txtOrder=x&btnType=9&txtPort=80", "Request type is required"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const TPageCapture::TPage page = Post(ListArg() + "&" + c.fields);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "settings_newaction2.xsi");
    EXPECT_EQ(page.Variable("error"), "1");
    EXPECT_EQ(page.Variable("settings_error"), HtmlEscape(c.message).Str());
    EXPECT_EQ(page.Variable("newtask"), "1");
    EXPECT_EQ(List()->GetActionCount(), 0);
  }
  // What passes: blanks around a mail recipient are kept; two parameters apart by two line
  // feeds or by an empty line sent as CR LF; an empty SSH2 port stores 0, no syntax 1; an
  // empty command line, proxy port and MAC; a count and interval of 65535.
  static const struct {
    const char* fields;
    const char* pair;
    const char* value;
  } kPasses[] = {
      {"actiontype=mail&txtOrder=1&txtMailRecipent=%20a%40b%20", "extrarecipent", " a@b "},
      {"actiontype=mail&txtOrder=1&txtMailRecipent=&chkSendGroup=on", "mailgroup", "1"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtParameters=a%3D1%0A%0Ab%3D2",
       "execparam", "a=1\n\nb=2"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80&txtParameters=a%3D1%0D%0A%0D%0Ab%"
       "3D2",
       "execparam", "a=1\n\nb=2"},
      {"actiontype=httpgetpost&txtOrder=1&btnType=2&txtPort=80&txtProxyPort=", "proxyport", "0"},
      {"actiontype=execssh&txtOrder=1&txtProgram=ls&txtPort=", "port", "0"},
      {"actiontype=snmp_set&txtOrder=1&txtCommunity=c&txtOID=1&txtValue=1", "syntax", "1"},
      {"actiontype=execwin&txtOrder=1&txtProgram=", "exec", ""},
      {"actiontype=wakeon&txtOrder=1&txtMAC=&txtRetryCount=65535&txtRetryInterval=1", "retrycount",
       "65535"},
  };
  for (const auto& c : kPasses) {
    SCOPED_TRACE(c.fields);
    const uint32_t id = Store(c.fields);
    EXPECT_EQ(Action(id)[c.pair], c.value);
  }
  // A word of no kind stores nothing and returns to the list.
  const int before = List()->GetActionCount();
  const TPageCapture::TPage page = Post(ListArg() + "&actiontype=Mail&txtOrder=1");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(List()->GetActionCount(), before);
}

// Passwords and the community: kept on "******" and on an empty password of an existing
// action, replaced by a new value, empty on a new action left empty.
TEST_F(TActionPagesTest, StoredSecretsAreKept) {
  static const struct {
    const char* kind;  // the other fields of the kind
    const char* field;
    const char* pair;
  } kKinds[] = {
      {"actiontype=execssh&txtProgram=ls&txtPort=22", "txtPassword", "pass"},
      {"actiontype=httpgetpost&btnType=1&txtPort=80", "txtPassword", "pass"},
      {"actiontype=snmp_set&txtOID=1&txtValue=1", "txtCommunity", "community"},
  };
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const bool community = std::string(k.pair) == "community";
    const std::string base = std::string(k.kind) + "&" + k.field + "=";
    const auto store = [&](const std::string& secret, uint32_t id) {
      return Store(base + secret + "&txtOrder=1", id);
    };
    if (!community) {
      const uint32_t empty = store("", 0);
      EXPECT_EQ(Action(empty)[k.pair], "");
    }
    const uint32_t id = store("first", 0);
    EXPECT_EQ(Action(id)[k.pair], "first");
    if (!community) {
      store("", id);
      EXPECT_EQ(Action(id)[k.pair], "first");
    }
    store("******", id);
    EXPECT_EQ(Action(id)[k.pair], "first");
    store("second", id);
    EXPECT_EQ(Action(id)[k.pair], "second");
    // A refused form never carries a typed secret back, only the placeholder.
    const std::string existing = ListArg() + "&taskid=" + std::to_string(id) + "&" + base;
    TPageCapture::TPage page = Post(existing + "typed&txtOrder=x");
    EXPECT_EQ(page.Variable("settings_error"), HtmlEscape("Alarm number must be > 0").Str());
    EXPECT_EQ(page.body.find("typed"), std::string::npos);
    page = Post(existing + "******&txtOrder=0");
    EXPECT_NE(page.body.find("value=\"******\""), std::string::npos);
    EXPECT_EQ(Action(id)[k.pair], "second");
  }
}

// The form shown again: new (newtask, no taskid) and existing (taskid, no newtask), the
// posted values escaped once; a store into a list or onto an action gone meanwhile.
TEST_F(TActionPagesTest, FormShownAgainAndRecordsGone) {
  TPageCapture::TPage page =
      Post(ListArg() +
           "&actiontype=service_stop&txtOrder=%3Cx&txtService=&txtHost=%3Cb%3E"
           "&lasturl=settings.actionlist.xsi");
  EXPECT_EQ(page.Variable("newtask"), "1");
  EXPECT_FALSE(page.Has("taskid"));
  EXPECT_EQ(page.Variable("TYPE_SERVICE_STOP"), "1");
  EXPECT_EQ(page.Variable("actiontype"), "service_stop");
  EXPECT_EQ(page.Variable("taskorder"), "&lt;x");
  EXPECT_EQ(page.Variable("SERVICEHOST"), "&lt;b&gt;");
  EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist.xsi");
  EXPECT_EQ(page.Variable("listid"), std::to_string(m_listId));
  EXPECT_EQ(page.body.find("<b>"), std::string::npos);

  const uint32_t id = Store("actiontype=httpgetpost&txtOrder=1&btnType=1&txtPort=80");
  page = Post(ListArg() + "&taskid=" + std::to_string(id) +
              "&actiontype=httpgetpost&txtOrder=1&btnType=2&txtPort=x&txtURL=%2Fu&chkSSL=on");
  EXPECT_FALSE(page.Has("newtask"));
  EXPECT_EQ(page.Variable("taskid"), std::to_string(id));
  EXPECT_EQ(page.Variable("TYPE_2_SEL"), "checked");
  EXPECT_EQ(page.Variable("SSLCHECKED"), "checked");
  EXPECT_EQ(page.Variable("URL"), "/u");
  EXPECT_EQ(page.Variable("HTTPPORT"), "x");
  // A word of no kind sets no kind's variables.
  page = Post(ListArg() + "&actiontype=%3Cs%3E&txtOrder=0");
  EXPECT_FALSE(page.Has("actiontype"));
  EXPECT_EQ(page.body.find("<s>"), std::string::npos);

  // The action deleted meanwhile, then the list.
  TString error;
  ASSERT_TRUE(m_module.DeleteAction(m_listId, id, error));
  page = Post(ListArg() + "&taskid=" + std::to_string(id) + "&actiontype=restartlist&txtOrder=1");
  EXPECT_EQ(page.message, "Action has been deleted");
  EXPECT_EQ(page.lastUrl, "settings.actionlist_edit.xsi?" + ListArg());
  page = Edit(id);
  EXPECT_EQ(page.message, "Task has been deleted");
  EXPECT_EQ(page.lastUrl, HtmlEscape("settings.actionlist_edittask.xsi?" + ListArg() +
                                     "&taskid=" + std::to_string(id))
                              .Str());
  ASSERT_TRUE(m_module.DeleteActionList(m_listId, error));
  page = Post(ListArg() + "&actiontype=restartlist&txtOrder=1&lasturl=index.xsi");
  EXPECT_EQ(page.message, "Alarm action list has been deleted");
  EXPECT_EQ(page.lastUrl, "settings.actionlist_edit.xsi?" + ListArg());
  EXPECT_EQ(Edit(id).message, "Actionlist has been deleted");
}

// The kind chooser, the empty form of each word, and the missing parameters.
TEST_F(TActionPagesTest, ChooserAndEmptyForm) {
  TPageCapture::TPage page =
      Get("settings.newaction1.xsi?" + ListArg() + "&lasturl=settings.actionlist.xsi");
  EXPECT_EQ(page.templateName, "settings_newaction12.xsi");
  EXPECT_EQ(page.Variable("listid"), std::to_string(m_listId));
  EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist.xsi");
  EXPECT_NE(page.body.find("value=\"httpgetpost\""), std::string::npos);

  page = Get("settings.newaction2.xsi?" + ListArg() + "&lasturl=x&lstActiontype=httpgetpost");
  EXPECT_EQ(page.templateName, "settings_newaction2.xsi");
  EXPECT_EQ(page.Variable("newtask"), "1");
  EXPECT_EQ(page.Variable("taskorder"), "1");
  EXPECT_EQ(page.Variable("TYPE_HTTP_GETPOST"), "1");
  EXPECT_EQ(page.Variable("TYPE_1_SEL"), "checked");
  EXPECT_EQ(page.Variable("HTTPPORT"), "80");
  EXPECT_EQ(page.Variable("checkedSG"), "checked");
  EXPECT_FALSE(page.Has("checkedSO"));
  EXPECT_FALSE(page.Has("checkedShortMsg"));
  Store("actiontype=restartlist&txtOrder=7");
  page = Get("settings.newaction2.xsi?" + ListArg() + "&lstActiontype=MAIL");
  EXPECT_EQ(page.Variable("taskorder"), "8");
  EXPECT_FALSE(page.Has("TYPE_MAIL"));
  EXPECT_FALSE(page.Has("actiontype"));
  EXPECT_EQ(page.Variable("newtask"), "1");

  // A list gone: the message page whose link opens the same form again, its texts encoded.
  page = Get("settings.newaction2.xsi?listid=999&lasturl=a%26b&lstActiontype=mail");
  EXPECT_EQ(page.message, "Alarm action list has been deleted");
  EXPECT_EQ(
      page.lastUrl,
      HtmlEscape("settings.newaction2.xsi?listid=999&lasturl=a%26b&lstActiontype=mail").Str());
  EXPECT_EQ(Get("settings.actionlist_edittask.xsi?" + ListArg()).status, 400);
  EXPECT_EQ(Get("settings.actionlist_edittask.xsi?taskid=1").status, 400);
  EXPECT_EQ(Post("actiontype=restartlist&txtOrder=1").status, 400);
}

// A lock held by another user: the store, the edit form and the empty form answer the
// time-out message and nothing changes.
TEST_F(TActionPagesTest, LockHeld) {
  const uint32_t id = Store("actiontype=restartlist&txtOrder=1");
  const std::string locked = HtmlEscape(TSettingsModule::kLocked).Str();
  {
    THeldLock held(Core().GetModel().GetActionListStore().GetLock());
    EXPECT_EQ(Post(ListArg() + "&actiontype=restartlist&txtOrder=2").message, locked);
    EXPECT_EQ(Post(ListArg() + "&taskid=" + std::to_string(id) +
                   "&actiontype=netsend&txtOrder=2&txtUser=u")
                  .message,
              locked);
    EXPECT_EQ(Edit(id).message, locked);
    EXPECT_EQ(Get("settings.newaction2.xsi?" + ListArg() + "&lstActiontype=mail").message, locked);
  }
  EXPECT_EQ(Ids(), std::vector<uint32_t>{id});
  EXPECT_EQ(Action(id)["etype"], "6");
}

}  // namespace
}  // namespace ov
