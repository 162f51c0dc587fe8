// The agent form: the property form builder called directly on a form of every control kind,
// and the kind selection, edit and store pages through a real server (TPageCapture) on the
// module's model (TObjectTestModel), with only the action lists, the kind list and a store
// time-out given by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/THTTPPlugin.h"
#include "agents/TMailQOSPlugin.h"
#include "agents/TSNMPPlugin.h"
#include "core/TPropertyDescriptor.h"
#include "core/TPropertyGroup.h"
#include "core/TPropertyPage.h"
#include "core/TPropertyPageList.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/THtmlLink.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr uint32_t kFormRights = 0x200 | 0x400 | 0x20 | 0x40 | 0x800 | 0x1000;

std::string FormVar(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string("<absent>");
}
const TTemplateVariable& FormLoop(const TTemplateLoopRow& scope, const char* name) {
  const TTemplateVariable* loop = scope.Find(name);
  EXPECT_NE(loop, nullptr) << name;
  static const TTemplateVariable kEmpty("empty", "");
  return loop != nullptr ? *loop : kEmpty;
}
Names FormColumn(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable& rows = FormLoop(scope, loop);
  for (int i = 0; i < rows.GetRowCount(); ++i) values.push_back(FormVar(rows.GetRow(i), name));
  return values;
}

TPropertyDescriptor FormField(const char* field, const char* name, const char* label, uint32_t type,
                          const char* value, uint32_t width = 40, uint32_t size = 20) {
  return TPropertyDescriptor::Field(field, TString(name), TString(label), type, width, size, 0,
                                    TString(value));
}

// A form of every control kind over three pages; the second and third page each hold one
// numbered link box, the third has no group.
TPropertyPageList EveryKindForm(const char* selector) {
  TPropertyPageList pages;
  TPropertyPage first;
  first.SetTitle("Server <main>");
  TPropertyGroup plain;
  TPropertyDescriptor text = FormField("txtHost", "Host", "The host's <br> address", 1, "a\"b");
  text.SetEnumerate(1);
  text.SetSelector(TString(selector));
  text.SetSteps(3);
  text.SetHelp("Name or address");
  plain.AddDescriptor(text);
  TPropertyDescriptor select;
  select.SetFieldName("lstMode");
  select.SetName("Mode");
  select.SetType(2);
  select.AddOption("1", "a < b", 0);
  select.AddOption("2", "second", 1);
  plain.AddDescriptor(select);
  plain.AddDescriptor(FormField("chkOn", "On", "", 5, "1"));
  plain.AddDescriptor(FormField("chkOff", "Off", "", 5, "0"));
  plain.AddDescriptor(FormField("txtSecret", "Secret", "", 7, "******"));
  plain.AddDescriptor(FormField("chkLink1", "Link <one>", "", 8, "0"));
  plain.AddDescriptor(FormField("txtNotes", "Notes", "", 10, "x<y", 30, 4));
  plain.AddDescriptor(FormField("txtRaw", "Raw", "", 11, "<b>x</b>"));
  plain.AddDescriptor(FormField("txtNone", "Nothing", "help", 3, "v"));
  plain.AddDescriptor(FormField("lnkSel", "Links", "", 9, ""));
  TPropertyDescriptor markup = FormField("txtOid", "OID", "<a href=\"x?v=%3C\">&lt;</a>", 1, "");
  markup.SetHelpMarkup(true);
  plain.AddDescriptor(markup);
  first.AddGroup(plain);
  TPropertyGroup headed;
  headed.SetTitle("Limits");
  headed.AddDescriptor(FormField("txtLow", "Low", "", 1, "1"));
  headed.AddDescriptor(FormField("txtHigh", "High", "", 1, "9"));
  first.AddGroup(headed);
  TPropertyGroup compact;
  compact.SetKind(TPropertyGroup::kStatisticsGroup);
  compact.SetTitle("Load");
  compact.SetDescription("The load figure");
  compact.AddDescriptor(FormField("chkStatDisplay_0", "Show", "", 5, "1"));
  compact.AddDescriptor(FormField("chkStatDisk_0", "Store", "", 5, "0"));
  first.AddGroup(compact);
  TPropertyGroup emptyCompact;
  emptyCompact.SetKind(1);
  emptyCompact.SetTitle("Empty");
  first.AddGroup(emptyCompact);
  pages.AddPage(first);
  TPropertyPage second;
  second.SetTitle("Links");
  second.SetFlag(1);
  TPropertyGroup links;
  links.AddDescriptor(FormField("chkLink2", "Link two", "", 8, "1"));
  second.AddGroup(links);
  pages.AddPage(second);
  TPropertyPage third;
  third.SetTitle("Nothing here");
  pages.AddPage(third);
  return pages;
}

struct TControlCase {
  const char* header;  // the row's specHeader
  bool withRequest;
  const char* variable;  // specInput or specSpecial
  std::string expected;  // a part of the control
  bool present = true;
};

TEST(AgentPropertyFormTest, EveryKindAsTheTableSays) {
  THttpRequest posted;
  TNameValueList params;
  params.AddPair("txtHost", "<typed>");
  params.AddPair("chkOff", "1");
  params.AddPair("chkOn", "0");         // a posted 0 is overridden by the stored 1
  params.AddPair("lstMode", "1");       // a select keeps the stored choice
  params.AddPair("txtSecret", "typed-secret");
  params.AddPair("txtNotes", "posted notes");
  params.AddPair("txtRaw", "posted raw");
  posted.AddParams(params);

  const TControlCase cases[] = {
      {"Host", false, "specInput",
       "<input class=\"inputonerow\" type=\"text\" size=20 name=\"txtHost\" value=\"a&quot;b\" "
       "title=\"Name or address\">"},
      {"Host", false, "specInput",
       "href=\"object.enum1.xsi?objectid=12&amp;agentid=-1&amp;selector=%27%22%26&amp;"
       "field=txtHost&amp;steps=3\""},
      {"Host", true, "specInput", "value=\"&lt;typed&gt;\""},
      {"Mode", false, "specInput", "<option value=\"1\" >a &lt; b</option>\n"},
      {"Mode", true, "specInput", "<option value=\"2\" selected>second</option>"},
      {"On", false, "specInput", "name=\"chkOn\" value=\"1\" checked>"},
      {"On", true, "specInput", "name=\"chkOn\" value=\"1\" checked>"},
      {"Off", false, "specInput", "name=\"chkOff\" value=\"1\" >"},
      {"Off", true, "specInput", "name=\"chkOff\" value=\"1\" checked>"},
      {"Secret", false, "specInput",
       "<input class=\"inputonerow\" type=\"password\" size=20 name=\"txtSecret\" "
       "value=\"******\">"},
      {"Secret", true, "specInput", "value=\"******\"> <span class=\"field-error\">Enter the new "
                                    "password again</span>"},
      {"Secret", true, "specInput", "typed-secret", false},
      {"Link &lt;one&gt;", false, "specSpecial",
       "<input type=\"checkbox\" name=\"chkLink1\" value=\"1\" ><input type=\"hidden\" "
       "name=\"hLinkNum0\" value=\"0\">Link &lt;one&gt;"},
      {"Notes", false, "specInput",
       "<textarea class=\"inputrows\" cols=30 rows=4 name=\"txtNotes\">x&lt;y</textarea>"},
      {"Notes", true, "specInput", ">posted notes</textarea>"},
      {"Raw", false, "specInput", "&lt;b&gt;x&lt;/b&gt;"},
      {"Raw", true, "specInput", "&lt;b&gt;x&lt;/b&gt;"},
      {"Links", false, "specSpecial",
       "Links&nbsp;<a href=\"agent.linkselection.xsi?objectid=12&amp;agentid=-1\">"},
  };
  for (const TControlCase& c : cases) {
    TTemplateParams variables;
    TObjectPages::AddAgentPropertyForm(variables, EveryKindForm("'\"&"), 12, -1,
                                       c.withRequest ? &posted : nullptr, true);
    const TTemplateVariable& rows = FormLoop(FormLoop(variables, "lSpecific").GetRow(0),
                                           "lSpecificProp");
    bool found = false;
    for (int i = 0; i < rows.GetRowCount() && !found; ++i) {
      if (FormVar(rows.GetRow(i), "specHeader") != c.header) continue;
      found = true;
      const std::string control = FormVar(rows.GetRow(i), c.variable);
      EXPECT_EQ(control.find(c.expected) != std::string::npos, c.present)
          << c.header << " request " << c.withRequest << ": " << control;
    }
    EXPECT_TRUE(found) << c.header;
  }
}

// The window is served, so the form offers its link; a build without it offers none.
TEST(AgentPropertyFormTest, TheEnumerationLinkOnlyWhereItsWindowIsServed) {
  for (const bool served : {false, true}) {
    SCOPED_TRACE(served);
    TTemplateParams variables;
    if (served) {
      TObjectPages::AddAgentPropertyForm(variables, EveryKindForm("s"), 3, 4, nullptr);
    } else {
      TObjectPages::AddAgentPropertyForm(variables, EveryKindForm("s"), 3, 4, nullptr, false);
    }
    const std::string host = FormVar(
        FormLoop(FormLoop(variables, "lSpecific").GetRow(0), "lSpecificProp").GetRow(0),
        "specInput");
    EXPECT_EQ(host.find("object.enum1.xsi?objectid=3&amp;agentid=4&amp;selector=s&amp;field=txtHost") !=
                  std::string::npos,
              served)
        << host;
    EXPECT_NE(host.find("name=\"txtHost\""), std::string::npos) << host;
  }
}

TEST(AgentPropertyFormTest, RowsGroupsAndPages) {
  TTemplateParams variables;
  TObjectPages::AddAgentPropertyForm(variables, EveryKindForm("s"), 3, 4, nullptr);
  const TTemplateVariable& sections = FormLoop(variables, "lSpecific");
  ASSERT_EQ(sections.GetRowCount(), 3);
  EXPECT_EQ(FormColumn(variables, "lSpecific", "specific_header"),
            (Names{"Server &lt;main&gt;", "Links", "Nothing here"}));
  EXPECT_EQ(FormColumn(variables, "lSpecific", "BIG_SEPARATOR"), (Names{"<absent>", "1", "<absent>"}));
  // A page without groups has no row loop.
  EXPECT_EQ(sections.GetRow(2).Find("lSpecificProp"), nullptr);
  const TTemplateLoopRow& first = sections.GetRow(0);
  // Eleven plain rows, the headed group's two rows under its heading, one row per compact
  // group (the empty one too).
  EXPECT_EQ(FormColumn(first, "lSpecificProp", "specHeader"),
            (Names{"Host", "Mode", "On", "Off", "Secret", "Link &lt;one&gt;", "Notes", "Raw",
                   "Nothing", "Links", "OID", "Limits", "Limits", "Load", "Empty"}));
  EXPECT_EQ(FormColumn(first, "lSpecificProp", "USE_DUALCOLUMN"),
            (Names{"<absent>", "<absent>", "<absent>", "<absent>", "<absent>", "1", "<absent>",
                   "<absent>", "<absent>", "1", "<absent>", "<absent>", "<absent>", "<absent>",
                   "<absent>"}));
  const Names help = FormColumn(first, "lSpecificProp", "specDescription");
  EXPECT_EQ(help[0], "The host&#39;s &lt;br&gt; address") << "plain help is text";
  EXPECT_EQ(help[10], "<a href=\"x?v=%3C\">&lt;</a>") << "the marked help stays markup";
  EXPECT_EQ(help[13], "The load figure");
  const Names inputs = FormColumn(first, "lSpecificProp", "specInput");
  EXPECT_EQ(inputs[8], "") << "kind 3 draws nothing";
  EXPECT_EQ(inputs[13],
            "<input type=\"checkbox\" name=\"chkStatDisplay_0\" value=\"1\" checked>Show"
            "<input type=\"checkbox\" name=\"chkStatDisk_0\" value=\"1\" >Store");
  EXPECT_EQ(inputs[14], "");
  // The link counter runs over the whole form.
  const std::string second =
      FormVar(FormLoop(sections.GetRow(1), "lSpecificProp").GetRow(0), "specSpecial");
  EXPECT_NE(second.find("name=\"hLinkNum1\" value=\"1\""), std::string::npos) << second;
  EXPECT_NE(second.find("checked"), std::string::npos);
}

// The rows of every page of the form, in order, as "header|variable" texts.
Names Controls(const TPropertyPageList& pages) {
  TTemplateParams variables;
  TObjectPages::AddAgentPropertyForm(variables, pages, 5, 6, nullptr, true);
  Names controls;
  const TTemplateVariable& sections = FormLoop(variables, "lSpecific");
  for (int p = 0; p < sections.GetRowCount(); ++p) {
    const TTemplateVariable* rows = sections.GetRow(p).Find("lSpecificProp");
    for (int i = 0; rows != nullptr && i < rows->GetRowCount(); ++i) {
      const TTemplateLoopRow& row = rows->GetRow(i);
      const std::string special = FormVar(row, "specSpecial");
      controls.push_back(FormVar(row, "specHeader") + "|" +
                         (special != "<absent>" ? special : FormVar(row, "specInput")) + "|" +
                         FormVar(row, "specDescription"));
    }
  }
  return controls;
}

bool AnyContains(const Names& controls, const std::string& part) {
  for (const std::string& control : controls) {
    if (control.find(part) != std::string::npos) return true;
  }
  return false;
}

// Real kinds, built as they build their own forms (not registered, so the kind list of the
// other tests stays the test model's).
TEST(AgentPropertyFormTest, RealKinds) {
  THTTPPlugin http;
  for (const char* url : {"http://a.example/<one>", "http://b.example/two"}) {
    THtmlLink link;
    link.url = url;
    link.flag = 1;
    http.GetLinks().Add(link);
  }
  TPropertyPageList httpPages;
  http.BuildPropertiesPage(&httpPages);
  const Names links = Controls(httpPages);
  EXPECT_TRUE(AnyContains(links, "name=\"chkLink0\" value=\"1\" checked><input type=\"hidden\" "
                                 "name=\"hLinkNum0\" value=\"0\">http://a.example/&lt;one&gt;"));
  EXPECT_TRUE(AnyContains(links, "name=\"hLinkNum1\" value=\"1\">http://b.example/two"));

  TMailQOSPlugin mail;
  TPropertyPageList mailPages;
  mail.BuildPropertiesPage(&mailPages);
  const Names mailRows = Controls(mailPages);
  // Kind 11 shows its value as text, never as markup.
  EXPECT_FALSE(AnyContains(mailRows, "name=\"txtPop3Server\""));

  TSNMPPlugin snmp;
  snmp.SetOid("1.3.6.1<x>");
  TPropertyPageList snmpPages;
  snmp.BuildPropertiesPage(&snmpPages);
  const Names snmpRows = Controls(snmpPages);
  EXPECT_TRUE(AnyContains(snmpRows, "value=\"1.3.6.1&lt;x&gt;\""));
  // The marked help keeps its link, its values escaped by the agent.
  EXPECT_TRUE(AnyContains(snmpRows, "data-enumerate=\"object.enum1.xsi?objectid=0&amp;agentid="));
  EXPECT_TRUE(AnyContains(snmpRows, "selector=OID_INTERFACE&amp;field=txtOID\">Show the interfaces</a>"));
}

// The module with the action lists (the settings module's, absent here), an optional kind
// list and an optional lock time-out of the store given by the test.
class TAgentFormModule : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;
  bool GetActionLists(TNameValueList& result, int, TString&) override {
    for (const char* id : {"7", "8"}) {
      TPropertyRecord record;
      record.AddValue("id", TString(id));
      record.AddValue("name", TString::Formatted("List <%s>", id));
      result.GetRecords().AddTail(record);
    }
    return true;
  }
  bool GetAgentTypeList(TNameValueList& result, int mode, TString& error) override {
    if (kinds < 0) return TObjectModule::GetAgentTypeList(result, mode, error);
    for (int i = 0; i < kinds; ++i) {
      TPropertyRecord record;
      record.AddValue("shortname", TString::Formatted("Kind%d", i));
      record.AddValue("classname", TString::Formatted("TKind%d", i));
      record.AddValue("description", TString::Formatted("About <%d>", i));
      record.AddValue("icon", TString::Formatted("sym_%d.gif", i));
      result.GetRecords().AddTail(record);
    }
    return true;
  }
  int32_t CreateAgent(uint32_t objectId, int32_t agentId, const TString& className,
                      const TPropertyRecord& form, TString& error) override {
    if (timeOut) {
      error = "This function is currently locked by another user. Try again in a few moments";
      return -1;
    }
    return TObjectModule::CreateAgent(objectId, agentId, className, form, error);
  }
  int kinds = -1;
  bool timeOut = false;
};

// The scripted kinds have no logon fields; a stored agent gets them for the credential cases
// (the flag's setter is the agent class's own, reached through a class derived from it).
struct TLogonFields : TScriptedTestPlugin {
  static void Give(TTavrixPlugin* agent) {
    auto setFlag = static_cast<void (TTavrixPlugin::*)(uint32_t, bool)>(&TLogonFields::SetFlag);
    (agent->*setFlag)(TTavrixPlugin::kNoLogonFields, false);
  }
};

class TAgentFormPagesTest : public ::testing::Test {
 protected:
  TAgentFormPagesTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kFormRights);
    m_capture.AddOperator("own", "pw", kFormRights | 0x80);
    m_capture.AddOperator("reader", "pw", 0x800);
    m_session = m_capture.LogIn("admin", "pw");
  }
  std::string ObjectId(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  std::string AgentId(const char* name) { return std::to_string(m_model.AgentId(name)); }
  // A complete common part; `rest` is appended as it is.
  std::string Form(const std::string& object, const std::string& rest,
                   const std::string& interval = "60") {
    return "objectid=" + object + "&txtAgentName=fresh&txtUpdateInterval=" + interval +
           "&txtAlarmGeneration=1&txtAlarmDelay=300"
           "&lstActionLists=0&lstRestartLists=0&txtAlarmMessage=m&txtRestartMessage=r"
           "&txtAlarmSubject=s&txtRestartSubject=t&chkActive=1&lasturl=object.list.xsi" +
           rest;
  }

  TObjectTestModel m_model;
  TAgentFormModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
  std::string m_session;
};

TEST_F(TAgentFormPagesTest, SelectionTwoKindsToARow) {
  m_module.kinds = 5;
  const TPage page = m_capture.Get("agent.new.xsi?objectid=" + ObjectId("alpha"), m_session);
  ASSERT_EQ(page.templateName, "agent_select2.xsi") << page.message;
  EXPECT_EQ(page.Variable("objectid"), ObjectId("alpha"));
  EXPECT_EQ(page.Variable("lasturl"), "");
  EXPECT_EQ(FormColumn(page.variables, "l1", "column_id_1"), (Names{"ac_0", "ac_2", "ac_4"}));
  EXPECT_EQ(FormColumn(page.variables, "l1", "column_index_2"), (Names{"1", "3", "<absent>"}));
  EXPECT_EQ(FormColumn(page.variables, "l1", "second_agent"), (Names{"1", "1", "<absent>"}));
  EXPECT_EQ(FormColumn(page.variables, "l1", "agent_classname1"), (Names{"TKind0", "TKind2", "TKind4"}));
  EXPECT_EQ(FormColumn(page.variables, "l1", "agent_descr2"),
            (Names{"About &lt;1&gt;", "About &lt;3&gt;", "<absent>"}));
  EXPECT_EQ(FormColumn(page.variables, "lDescArray", "arrIndex"), (Names{"0", "1", "2", "3", "4"}));

  m_module.kinds = 0;
  const TPage none = m_capture.Get("agent.new.xsi?objectid=" + ObjectId("alpha"), m_session);
  ASSERT_EQ(none.templateName, "agent_select2.xsi");
  EXPECT_TRUE(none.Has("l1"));
  EXPECT_TRUE(none.Has("lDescArray"));
  EXPECT_EQ(FormLoop(none.variables, "l1").GetRowCount(), 0);
}

TEST_F(TAgentFormPagesTest, SelectionRefusals) {
  const std::string reader = m_capture.LogIn("reader", "pw");
  const std::string own = m_capture.LogIn("own", "pw");
  struct TCase {
    std::string session;
    std::string query;
    int status;
    std::string message;
  } cases[] = {
      {reader, "?objectid=" + ObjectId("alpha"), 200,
       "You do not have sufficient access to view this page"},
      {m_session, "", 400, ""},
      {m_session, "?objectid=abc", 200, "Object has been deleted"},
      {own, "?objectid=" + ObjectId("dark"), 200,
       "You do not have sufficient access to view this page"},
  };
  for (const TCase& c : cases) {
    for (const char* page : {"agent.new.xsi", "agent.edit.xsi"}) {
      const TPage answer = m_capture.Get(page + c.query, c.session);
      EXPECT_EQ(answer.status, c.status) << page << c.query;
      EXPECT_EQ(answer.message, c.message) << page << c.query;
      EXPECT_EQ(answer.templateName == "agent_select2.xsi" ||
                    answer.templateName == "agent_edit.xsi",
                false);
    }
  }
}

TEST_F(TAgentFormPagesTest, EditNewAndStoredAgent) {
  m_model.Agent("a_ok")->SetPassword("stored");
  m_model.Agent("a_ok")->SetUserName("someone");
  TLogonFields::Give(m_model.Agent("a_ok"));
  const std::string alpha = ObjectId("alpha");
  struct TCase {
    std::string query;
    std::string agentid;  // "<absent>" when the page has none
    std::string name;
    std::string password;
    std::string shortname;
    std::string user;  // "<absent>" without credentials (a kind that needs none)
  } cases[] = {
      {"agent.edit.xsi?objectid=" + alpha + "&lstAgentType=TScriptedTestPlugin", "<absent>",
       "<new>", "<absent>", "TScriptedTestPlugin", "<absent>"},
      {"agent.edit.xsi?objectid=" + alpha + "&agentid=&lstAgentType=TScriptedTestPlugin", "",
       "<new>", "<absent>", "TScriptedTestPlugin", "<absent>"},
      {"agent.edit.xsi?objectid=" + alpha + "&agentid=" + AgentId("a_ok"), AgentId("a_ok"),
       "a_ok", "******", "", "someone"},
      {"agent.edit.xsi?objectid=" + alpha + "&agentid=" + AgentId("a_fail"), AgentId("a_fail"),
       "a_fail", "<absent>", "", "<absent>"},
  };
  for (const TCase& c : cases) {
    const TPage page = m_capture.Get(c.query, m_session);
    ASSERT_EQ(page.templateName, "agent_edit.xsi") << c.query << " " << page.message;
    EXPECT_EQ(FormVar(page.variables, "agentid"), c.agentid) << c.query;
    if (c.name != "<new>") EXPECT_EQ(page.Variable("agentname"), c.name) << c.query;
    EXPECT_EQ(FormVar(page.variables, "agentpassword"), c.password) << c.query;
    EXPECT_EQ(FormVar(page.variables, "agentusername"), c.user) << c.query;
    EXPECT_EQ(page.Has("AGENT_AUTH"), c.user != "<absent>") << c.query;
    EXPECT_EQ(page.Variable("agentshortname"), c.shortname) << c.query;
    EXPECT_EQ(page.Variable("prop2initdisplay"), "inline");
    EXPECT_TRUE(page.Has("lSpecific"));
    EXPECT_EQ(FormColumn(page.variables, "l2", "listname"), (Names{"List &lt;7&gt;", "List &lt;8&gt;"}));
  }
  const TPage unknown = m_capture.Get(
      "agent.edit.xsi?objectid=" + alpha + "&lstAgentType=TNoSuchKind", m_session);
  EXPECT_EQ(unknown.templateName, "message_ok.xsi");
  EXPECT_EQ(unknown.message, "Invalid plugin classname");
}

TEST_F(TAgentFormPagesTest, EditChoicesAndSimpleInterface) {
  const std::string base =
      "agent.edit.xsi?objectid=" + ObjectId("alpha") + "&agentid=" + AgentId("a_ok");
  // "07" is not "7": only the exact text selects.
  TPage page = m_capture.Get(base + "&lstActionLists=07&lstRestartLists=8", m_session);
  EXPECT_EQ(FormColumn(page.variables, "l2", "selected"), (Names{"<absent>", "<absent>"}));
  EXPECT_EQ(page.Variable("noalarm_selected"), "selected");
  EXPECT_EQ(FormColumn(page.variables, "l3", "selected"), (Names{"<absent>", "selected"}));
  EXPECT_FALSE(page.Has("norestart_selected"));
  page = m_capture.Get(base + "&lstActionLists=7", m_session);
  EXPECT_EQ(FormColumn(page.variables, "l2", "selected"), (Names{"selected", "<absent>"}));

  THttpRequest request;
  request.AddHeader("Cookie", "sessionid=" + m_session);
  m_capture.Server().FindSession(request)->SetSimpleInterface(true);
  page = m_capture.Get(base, m_session);
  EXPECT_EQ(page.Variable("prop2initdisplay"), "none");
  EXPECT_TRUE(page.Has("SPECIFIC_FOLDED"));
  EXPECT_NE(page.body.find("<details id=\"specific\">"), std::string::npos);
  // The enumeration link's script is served beside the stylesheet.
  EXPECT_EQ(m_capture.Get("enumwindow.js", m_session).status, 200);
}

TEST_F(TAgentFormPagesTest, StoreRefusedShowsTheFormAgain) {
  m_model.Agent("a_ok")->SetPassword("stored");
  TLogonFields::Give(m_model.Agent("a_ok"));
  const std::string alpha = ObjectId("alpha");
  struct TCase {
    const char* what;
    std::string body;
    std::string error;
    std::string password;
    bool note;
  } cases[] = {
      {"interval 9, new", Form(alpha, "&shortname=TScriptedTestPlugin&txtPassword=typed", "9"),
       "", "", true},
      {"interval 9, stored with a password",
       Form(alpha, "&agentid=" + AgentId("a_ok") + "&txtPassword=typed", "9"),
       "", "******", true},
      {"placeholder kept", Form(alpha, "&agentid=" + AgentId("a_ok") + "&txtPassword=******", "9"),
       "", "******", false},
      {"unknown kind", Form(alpha, "&shortname=TNoSuchKind&agentid="), "Invalid plugin classname",
       "", false},
  };
  for (const TCase& c : cases) {
    const size_t before = static_cast<size_t>(m_model.Object("alpha")->GetAgentCount());
    const TPage page = m_capture.Post("agent.store.xsi", c.body, m_session);
    ASSERT_EQ(page.templateName, "agent_edit.xsi") << c.what << " " << page.message;
    EXPECT_EQ(page.Variable("error"), "1");
    if (!c.error.empty()) EXPECT_EQ(page.Variable("agent_error"), c.error) << c.what;
    EXPECT_FALSE(page.Variable("agent_error").empty()) << c.what;
    EXPECT_EQ(page.Variable("agentname"), "fresh") << c.what;
    EXPECT_EQ(page.Variable("agentactive"), "checked");
    EXPECT_EQ(page.Variable("agentlogdowntime"), "");
    EXPECT_EQ(page.Variable("agentpassword"), c.password) << c.what;
    EXPECT_EQ(page.Has("password_note"), c.note) << c.what;
    EXPECT_EQ(FormColumn(page.variables, "l3", "selected"), (Names{"<absent>", "<absent>"}));
    EXPECT_EQ(page.Variable("noalarm_selected"), "selected");
    EXPECT_EQ(page.Variable("norestart_selected"), "selected");
    EXPECT_EQ(page.body.find("typed\""), std::string::npos) << c.what;
    EXPECT_EQ(static_cast<size_t>(m_model.Object("alpha")->GetAgentCount()), before);
  }
  EXPECT_EQ(m_model.Agent("a_ok")->GetPassword(), "stored");
  EXPECT_EQ(m_model.Agent("a_ok")->GetTestInterval() == 9, false);
}

TEST_F(TAgentFormPagesTest, StoreAcceptedAndTimedOut) {
  const std::string alpha = ObjectId("alpha");
  const int before = m_model.Object("alpha")->GetAgentCount();
  TPage page = m_capture.Post("agent.store.xsi", Form(alpha, "&shortname=TScriptedTestPlugin"),
                              m_session);
  EXPECT_EQ(page.status, 302) << page.Variable("agent_error") << page.message;
  EXPECT_EQ(page.location, "object.list.xsi");
  ASSERT_EQ(m_model.Object("alpha")->GetAgentCount(), before + 1);
  const TTavrixPlugin* added = m_model.Object("alpha")->GetAgent(before);
  EXPECT_EQ(added->GetName(), "fresh");
  EXPECT_EQ(added->GetTestInterval(), 60u);
  // A stored agent posted with the placeholder keeps its password.
  m_model.Agent("a_ok")->SetPassword("stored");
  TLogonFields::Give(m_model.Agent("a_ok"));
  page = m_capture.Post("agent.store.xsi",
                        Form(alpha, "&agentid=" + AgentId("a_ok") + "&txtPassword=******", "120"),
                        m_session);
  EXPECT_EQ(page.status, 302) << page.Variable("agent_error") << page.message;
  EXPECT_EQ(m_model.Agent("a_ok")->GetPassword(), "stored");
  EXPECT_EQ(m_model.Agent("a_ok")->GetTestInterval(), 120u);

  m_module.timeOut = true;
  page = m_capture.Post("agent.store.xsi",
                        Form(alpha, "&agentid=" + AgentId("a_ok")), m_session);
  EXPECT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.message,
            "This function is currently locked by another user. Try again in a few moments");
  // A store is a form's post: a GET changes nothing.
  m_module.timeOut = false;
  page = m_capture.Get("agent.store.xsi?" + Form(alpha, "&shortname=TScriptedTestPlugin"),
                       m_session);
  EXPECT_EQ(page.status, 405);
  EXPECT_EQ(m_model.Object("alpha")->GetAgentCount(), before + 1);
}

}  // namespace
}  // namespace ov
