// The object pages through a real server (TPageCapture) on the module's model
// (TObjectTestModel): the object list, a host's information page, the edit form (first
// showing and shown again after a refused store), and the delete and activate pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"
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

constexpr uint32_t kAll = 0x4 | 0x20 | 0x40 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x10000 | 0x20000 |
                          0x40000;

std::string Var(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string("<absent>");
}
Names Column(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable* rows = scope.Find(loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) values.push_back(Var(rows->GetRow(i), name));
  return values;
}

// The module with the other modules' look-ups answered here: action lists 7 "Mail <all>"
// (the default) and 8 "Pager", the group names of the model, and a form check that refuses
// every post (the store command's own checks live with it).
class TTestObjectModule : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;
  bool GetActionLists(TNameValueList& result, int, TString&) override {
    for (const auto& [id, name, isDefault] : kLists) {
      TPropertyRecord record;
      record.AddValue("name", name);
      record.AddValue("default", isDefault);
      record.AddValue("id", id);
      result.GetRecords().AddTail(record);
    }
    return true;
  }
  bool GetActionList(uint32_t listId, TNameValueList& result, TString& error) override {
    for (const auto& [id, name, isDefault] : kLists) {
      if (static_cast<uint32_t>(id) == listId) {
        result.AddPair("name", name);
        return true;
      }
    }
    error = "Action list has been deleted";
    return false;
  }
  bool GetOperatorGroup(uint32_t groupId, TNameValueList& result, TString&) override {
    TNameValueList groups;
    TString error;
    GetOperatorGroupList(groups, "", false, error);
    for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& group = groups.GetRecords().GetAt(i);
      if (TObjectTestModel::Value(group, "groupid") == std::to_string(groupId)) {
        result.AddPair("groupname", TString(TObjectTestModel::Value(group, "groupname")));
        return true;
      }
    }
    return false;
  }
  bool ValidateObjectForm(const THttpRequest&, TString& message) override {
    message = "Invalid MAC-address entered";
    return false;
  }

 private:
  struct TList {
    int id;
    const char* name;
    int isDefault;
  };
  static constexpr TList kLists[] = {{7, "Mail <all>", 1}, {8, "Pager", 0}};
};

class TObjectPagesObjectsTest : public ::testing::Test {
 protected:
  TObjectPagesObjectsTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAll);
    m_capture.AddOperator("own", "pw", kAll | 0x80);
    m_capture.AddOperator("reader", "pw", 0x20);
    m_capture.AddOperator("networks", "pw", 0x400);
    // The list looks the session's operator up in the model.
    for (const char* login : {"admin", "reader", "networks"}) m_model.Model().AddOperator(login);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }
  std::string Id(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  std::string Net(int index) { return std::to_string(m_model.NetworkId(index)); }

  TObjectTestModel m_model;
  TTestObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
  std::string m_admin;
};

TEST_F(TObjectPagesObjectsTest, ListRowsStatusAndAccess) {
  TPage page = m_capture.Get("object.list.xsi", m_admin);
  ASSERT_EQ(page.templateName, "object_list.xsi");
  EXPECT_EQ(Var(page.variables, "ACCESS_OBJECT"), "1");
  EXPECT_EQ(Var(page.variables, "lasturl"), "object.list.xsi");
  // Alarm first, then failed, then the rest, each by name.
  EXPECT_EQ(Column(page.variables, "l1", "objectname"), (Names{"alpha", "maint", "lost", "dark"}));
  EXPECT_EQ(Column(page.variables, "l1", "UNDERMAINTENANCE"),
            (Names{"<absent>", "1", "<absent>", "<absent>"}));
  EXPECT_EQ(Column(page.variables, "l1", "objectstatus"),
            (Names{"sym_off.gif", "<absent>", "sym_grey.gif", "sym_grey.gif"}));
  EXPECT_EQ(Column(page.variables, "l1", "objectstatus_title"),
            (Names{"Status: Alarm", "<absent>", "This object&#39;s network is deactivated",
                   "This object is deactivated"}));
  EXPECT_EQ(Column(page.variables, "l1", "STATUS_HREF"),
            (Names{"object.info.xsi?objectid=" + Id("alpha"), "<absent>",
                   "network.info.xsi?networkid=" + Net(2), "object.info.xsi?objectid=" + Id("dark")}));
  EXPECT_EQ(Column(page.variables, "l1", "objectalarmgroup"), (Names{"own", "own", "other", "other"}));
  EXPECT_EQ(Column(page.variables, "l1", "objectnetwork"), (Names{"net1", "net2", "net3", "net1"}));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_OBJECT"), (Names{"1", "1", "1", "1"}));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_NETWORK_READ"), (Names{"1", "1", "1", "1"}));

  static const struct {
    const char* login;
    const char* url;
    Names names;
    const char* accessObject;
  } kCases[] = {
      {"reader", "object.list.xsi?sort=-1", {"alpha", "maint", "dark", "lost"}, "<absent>"},
      {"reader", "object.list.xsi?sort=x", {"alpha", "maint", "lost", "dark"}, "<absent>"},
      {"own", "object.list.xsi", {"alpha", "maint"}, "1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const std::string session = m_capture.LogIn(c.login, "pw");
    page = m_capture.Get(c.url, session);
    EXPECT_EQ(Column(page.variables, "l1", "objectname"), c.names);
    EXPECT_EQ(Var(page.variables, "ACCESS_OBJECT"), c.accessObject);
  }
  page = m_capture.Get("object.list.xsi", m_capture.LogIn("networks", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  // Without a session no list is shown.
  page = m_capture.Get("object.list.xsi");
  EXPECT_TRUE(page.templateName.empty());
}

// A page asks its session many things (access, operator, own-objects right, history, the
// template's common variables); the router looks it up once per request and the pages read
// the request's context.
TEST_F(TObjectPagesObjectsTest, OneSessionLookUpPerPage) {
  static const struct {
    const char* url;
    const char* body;  // null: a GET
    const char* templateName;
  } kCases[] = {
      {"object.list.xsi", nullptr, "object_list.xsi"},
      {"object.list.xsi?sort=-1", nullptr, "object_list.xsi"},
      {"object.store.xsi", "txtObjectName=x&txtObjectTarget=10.1.1.1&txtMAC=zz-zz",
       "object_edit.xsi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const uint64_t before = m_capture.Router().GetSessions().GetLookUpCount();
    const TPage page = c.body == nullptr ? m_capture.Get(c.url, m_admin)
                                         : m_capture.Post(c.url, c.body, m_admin);
    EXPECT_EQ(page.templateName, c.templateName);
    EXPECT_EQ(m_capture.Router().GetSessions().GetLookUpCount() - before, 1u);
  }
}

// The object list page as sent, byte for byte, against the pages kept under
// testdata/object_list/: what the rows carry, how they are escaped, sorted and flagged. Ids
// differ between runs and are written as the record's name. After a deliberate change of the
// page, OV_WRITE_PAGES=1 writes the pages again; look at them and commit them.
TEST_F(TObjectPagesObjectsTest, ListPageBytes) {
  // Names that escape, names equal but for case (kept in model order), a target that escapes,
  // a host of a deleted group and one of a deleted network.
  m_model.AddHost("Beta <b>", 0, "own", {{"b1_ok", 1, true}});
  m_model.AddHost("beta", 1, "other", {{"b2_fail", 2, true}, {"b2_off", 3, false}});
  m_model.AddHost("BETA", 0, "other", {});
  m_model.AddHost("o'neil \"q\" & co", 1, "own", {{"o_alarm", 3, true}});
  m_model.AddHost("gamma", 0, "own", {{"g_ok", 1, true}});
  m_model.AddHost("zeta", 0, "other", {{"z_ok", 1, true}});
  m_model.Object("Beta <b>")->SetDestination("10.0.0.9&x=<1>");
  m_model.Object("beta")->SetDestination("host.example");
  m_model.Object("gamma")->SetOperatorGroupId(999999);
  m_model.Object("zeta")->SetNetworkId(999998);
  m_model.Object("alpha")->SetDescription("not on the list");

  std::map<std::string, std::string> names;
  for (const char* host :
       {"alpha", "maint", "dark", "lost", "Beta <b>", "beta", "BETA", "o'neil \"q\" & co", "gamma",
        "zeta"}) {
    names[Id(host)] = host;
  }
  for (int i = 0; i < 3; ++i) names[Net(i)] = "net" + std::to_string(i + 1);
  const auto named = [&](const std::string& body) {
    static const std::regex kId("(objectid|networkid)=([0-9]+)");
    std::string out;
    auto last = body.cbegin();
    for (std::sregex_iterator it(body.begin(), body.end(), kId), end; it != end; ++it) {
      out.append(last, (*it)[2].first);
      const auto name = names.find((*it)[2].str());
      out += name != names.end() ? "{" + name->second + "}" : (*it)[2].str();
      last = (*it)[2].second;
    }
    out.append(last, body.cend());
    return out;
  };

  static const struct {
    const char* file;
    const char* login;
    const char* url;
  } kCases[] = {
      {"admin_status_name", "admin", "object.list.xsi"},
      {"admin_address", "admin", "object.list.xsi?sort=1"},
      {"admin_group", "admin", "object.list.xsi?sort=2"},
      {"admin_network", "admin", "object.list.xsi?sort=3"},
      {"admin_model_order", "admin", "object.list.xsi?sort=-1"},
      {"reader", "reader", "object.list.xsi?sort=3"},
      {"own", "own", "object.list.xsi"},
  };
  const bool write = std::getenv("OV_WRITE_PAGES") != nullptr;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const TPage page = m_capture.Get(c.url, m_capture.LogIn(c.login, "pw"));
    ASSERT_EQ(page.status, 200);
    ASSERT_EQ(page.templateName, "object_list.xsi");
    const std::string body = named(page.body);
    const std::string path = OV_SOURCE_DIR + "/testdata/object_list/" + c.file + ".html";
    if (write) {
      std::ofstream(path, std::ios::binary) << body;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(body, kept.str());
  }
}

TEST_F(TObjectPagesObjectsTest, InfoPageOfAHostWithAgentsAndReports) {
  TTavrixObject* alpha = m_model.Object("alpha");
  alpha->SetDestination("10.0.0.4");
  alpha->SetDescription("front <door>");
  alpha->SetMacAddress("02-00-5E-10-00-01");
  alpha->SetActionListId(7);
  alpha->SetRestartListId(0);
  {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Weekly <b>");
    report->SetDescription("a & b");
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetObjectId(alpha->GetId());
    input->SetAgentId(m_model.AgentId("a_ok"));
    graph->AddInput(input);
    report->AddItem(graph);
    TWriteGuard reports(m_model.Core().GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(m_model.Core().GetModel().GetReportStore().AddReport(report, true));
  }
  const std::string url = "object.info.xsi?objectid=" + Id("alpha");
  TPage page = m_capture.Get(url, m_admin);
  ASSERT_EQ(page.templateName, "object_info.xsi");
  static const struct {
    const char* name;
    std::string value;
  } kVariables[] = {
      {"lasturl", "object.info.xsi?objectid=" + Id("alpha")},
      {"objectid", Id("alpha")},
      {"IS_SYSADMIN", "1"},
      {"ACCESS_OBJECTS", "1"},
      {"ACCESS_OBJECT", "1"},
      {"ACCESS_NETWORK_READ", "1"},
      {"ACCESS_ACTIONLIST_WRITE", "1"},
      {"ACCESS_REPORTS_READ", "1"},
      {"ACCESS_AGENTS_WRITE", "1"},
      {"activate_title", "Deactivate"},
      {"objectname", "alpha"},
      {"objecttarget", "10.0.0.4"},
      {"objectalarmgroup", "own"},
      {"objectdescription", "front &lt;door&gt;"},
      {"macaddress", "02-00-5E-10-00-01"},
      {"actionlist", "Mail &lt;all&gt;"},
      {"actionlist_id", "7"},
      {"restartlist", ""},
      {"restartlist_id", "0"},
      {"objectnetwork", "net1"},
      {"networkid", Net(0)},
      {"objectstatus", "sym_off.gif"},
      {"objectstatus_title", "Status: Alarm"},
      {"UNDERMAINTENANCE", "<absent>"},
  };
  for (const auto& c : kVariables) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Var(page.variables, c.name), c.value);
  }
  EXPECT_EQ(Column(page.variables, "l1", "agentname"),
            (Names{"a_alarm", "a_fail", "a_off", "a_ok", "third"}));
  EXPECT_EQ(Column(page.variables, "l1", "agentstatus"),
            (Names{"sym_off.gif", "sym_yellow.gif", "sym_grey.gif", "sym_on.gif", "sym_on.gif"}));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_AGENTS_WRITE"), (Names(5, "1")));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_AGENTS_READ"), (Names(5, "1")));
  EXPECT_EQ(Column(page.variables, "l1", "agent_parentmaintenace"), (Names(5, "<absent>")));
  EXPECT_EQ(Column(page.variables, "lReports", "reportname"), (Names{"Weekly &lt;b&gt;"}));
  EXPECT_EQ(Column(page.variables, "lReports", "reportdescription"), (Names{"a &amp; b"}));
  EXPECT_EQ(Column(page.variables, "lReports", "ACCESS_REPORTS_WRITE"), (Names{"1"}));
  THttpRequest request;
  request.AddHeader("Cookie", "sessionid=" + m_admin);
  EXPECT_EQ(m_capture.Server().FindSession(request)->GetHistory().back().second.Str(),
            "Object info alpha");

  // Under maintenance: no status variables, every next check "Maintenance".
  page = m_capture.Get("object.info.xsi?objectid=" + Id("maint"), m_admin);
  EXPECT_EQ(Var(page.variables, "UNDERMAINTENANCE"), "1");
  EXPECT_EQ(Var(page.variables, "objectstatus"), "<absent>");
  EXPECT_EQ(Column(page.variables, "l1", "agentnextcheck"), (Names{"Maintenance", "Maintenance"}));
  EXPECT_EQ(Column(page.variables, "l1", "agentstatus"), (Names{"<absent>", "<absent>"}));
  EXPECT_EQ(Column(page.variables, "l1", "agent_parentmaintenace"), (Names{"1", "1"}));
  EXPECT_EQ(Column(page.variables, "lReports", "reportname"), Names{});

  // A reader: no write flags; an unknown list id shows the id.
  m_model.Object("dark")->SetActionListId(99);
  page = m_capture.Get("object.info.xsi?objectid=" + Id("dark"), m_capture.LogIn("reader", "pw"));
  EXPECT_EQ(Var(page.variables, "ACCESS_OBJECTS"), "<absent>");
  EXPECT_EQ(Var(page.variables, "ACCESS_OBJECT"), "<absent>");
  EXPECT_EQ(Var(page.variables, "actionlist"), "99");
  EXPECT_EQ(Var(page.variables, "activate_title"), "Activate");
  EXPECT_EQ(Var(page.variables, "objectstatus_title"), "This object is deactivated");

  EXPECT_EQ(m_capture.Get("object.info.xsi", m_admin).status, 400);
  page = m_capture.Get("object.info.xsi?objectid=999999", m_admin);
  EXPECT_EQ(page.message, "Object has been deleted");
  EXPECT_EQ(page.lastUrl, "object.list.xsi");
  // An own-objects operator opening another group's host.
  page = m_capture.Get("object.info.xsi?objectid=" + Id("dark"), m_capture.LogIn("own", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
}

TEST_F(TObjectPagesObjectsTest, EditFormFirstShowing) {
  m_model.Object("alpha")->SetTemplate(true);
  m_model.Object("dark")->SetTemplate(true);
  TPage page =
      m_capture.Get("object.new.xsi?networkid=" + Net(1) + "&lasturl=object.list.xsi", m_admin);
  ASSERT_EQ(page.templateName, "object_edit.xsi");
  EXPECT_EQ(Var(page.variables, "newobject"), "1");
  EXPECT_EQ(Var(page.variables, "objectid"), "<absent>");
  EXPECT_EQ(Var(page.variables, "object_active"), "checked");
  EXPECT_EQ(Var(page.variables, "is_template"), "");
  EXPECT_EQ(Var(page.variables, "lasturl"), "object.list.xsi");
  EXPECT_EQ(Column(page.variables, "lOTemplate", "objectname"), (Names{"alpha", "dark"}));
  EXPECT_EQ(Column(page.variables, "l2", "listname"), (Names{"Mail &lt;all&gt;", "Pager"}));
  EXPECT_EQ(Column(page.variables, "l2", "selected"), (Names{"selected", "<absent>"}));
  EXPECT_EQ(Column(page.variables, "l3", "selected"), (Names{"<absent>", "<absent>"}));
  EXPECT_EQ(Var(page.variables, "norestart_selected"), "selected");
  EXPECT_EQ(Column(page.variables, "l4", "networkname"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(Column(page.variables, "l4", "selected"), (Names{"<absent>", "selected", "<absent>"}));

  // Editing: the stored values; the restart list chosen.
  TTavrixObject* alpha = m_model.Object("alpha");
  alpha->SetRestartListId(8);
  alpha->SetMacAddress("02-00-5E-10-00-01");
  page = m_capture.Get("object.edit.xsi?objectid=" + Id("alpha"), m_admin);
  EXPECT_EQ(Var(page.variables, "objectid"), Id("alpha"));
  EXPECT_EQ(Var(page.variables, "objectname"), "alpha");
  EXPECT_EQ(Var(page.variables, "macaddress"), "02-00-5E-10-00-01");
  EXPECT_EQ(Var(page.variables, "is_template"), "checked");
  EXPECT_EQ(Column(page.variables, "l3", "selected"), (Names{"<absent>", "selected"}));
  EXPECT_EQ(Var(page.variables, "norestart_selected"), "<absent>");
  EXPECT_EQ(Column(page.variables, "l4", "selected"), (Names{"selected", "<absent>", "<absent>"}));
  const Names groups = Column(page.variables, "l1", "groupname");
  const Names selected = Column(page.variables, "l1", "selected");
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(groups[i]);
    EXPECT_EQ(selected[i], groups[i] == "own" ? "selected" : "<absent>");
  }

  // An own-objects operator is offered his own groups and templates only.
  page = m_capture.Get("object.new.xsi", m_capture.LogIn("own", "pw"));
  EXPECT_EQ(Column(page.variables, "lOTemplate", "objectname"), (Names{"alpha"}));
  EXPECT_EQ(Column(page.variables, "l1", "groupname"), (Names{"own"}));
  page = m_capture.Get("object.edit.xsi?objectid=" + Id("dark"), m_capture.LogIn("own", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  page = m_capture.Get("object.edit.xsi?objectid=999999", m_admin);
  EXPECT_EQ(page.message, "Object has been deleted");
}

TEST_F(TObjectPagesObjectsTest, EditFormShownAgainKeepsWhatWasPosted) {
  TTavrixObject* alpha = m_model.Object("alpha");
  alpha->SetTemplate(true);
  alpha->SetActive(true);
  const std::string other = std::to_string(m_model.GroupId("other"));
  static const struct {
    const char* label;
    bool existing;
    const char* extra;
    const char* objectActive;
    const char* isTemplate;
  } kCases[] = {
      // Cleared boxes are not posted: an existing host shows its stored state.
      {"existing, boxes cleared", true, "", "checked", "checked"},
      {"new, boxes cleared", false, "", "checked", ""},
      {"new, template box posted", false, "&chkIsTemplate=on", "checked", "checked"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string body = "txtObjectName=typed+%3Cname%3E&txtObjectTarget=10.1.1.1"
                       "&txtObjectDescription=&txtMAC=zz-zz&lstAlarmGroups=" + other +
                       "&lstActionLists=8&lstRestartLists=7&lstNetworks=" + Net(2) +
                       "&lstUseTemplate=" + Id("alpha") + c.extra;
    if (c.existing) body += "&objectid=" + Id("alpha");
    const TPage page = m_capture.Post("object.store.xsi", body, m_admin);
    ASSERT_EQ(page.templateName, "object_edit.xsi");
    EXPECT_EQ(Var(page.variables, "error"), "1");
    EXPECT_EQ(Var(page.variables, "object_error"), "Invalid MAC-address entered");
    EXPECT_EQ(Var(page.variables, "objectname"), "typed &lt;name&gt;");
    EXPECT_EQ(Var(page.variables, "objecttarget"), "10.1.1.1");
    // A box emptied in the form stays empty; it does not fall back to the stored text.
    EXPECT_EQ(Var(page.variables, "objectdescription"), "");
    EXPECT_EQ(Var(page.variables, "macaddress"), "zz-zz");
    EXPECT_EQ(Var(page.variables, "object_active"), c.objectActive);
    EXPECT_EQ(Var(page.variables, "is_template"), c.isTemplate);
    // Only the posted choices are marked, one per list.
    EXPECT_EQ(Column(page.variables, "lOTemplate", "selected"), (Names{"selected"}));
    const Names groups = Column(page.variables, "l1", "groupid");
    const Names chosen = Column(page.variables, "l1", "selected");
    for (size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(chosen[i], groups[i] == other ? "selected" : "<absent>");
    }
    EXPECT_EQ(Column(page.variables, "l2", "selected"), (Names{"<absent>", "selected"}));
    EXPECT_EQ(Column(page.variables, "l3", "selected"), (Names{"selected", "<absent>"}));
    EXPECT_EQ(Var(page.variables, "norestart_selected"), "<absent>");
    EXPECT_EQ(Column(page.variables, "l4", "selected"), (Names{"<absent>", "<absent>", "selected"}));
  }
  // A text field missing from the post falls back to the stored value.
  const TPage page = m_capture.Post("object.store.xsi", "objectid=" + Id("alpha"), m_admin);
  EXPECT_EQ(Var(page.variables, "objectname"), "alpha");
}

TEST_F(TObjectPagesObjectsTest, ActivateAndDelete) {
  const std::string alpha = Id("alpha");
  TPage page = m_capture.Get("object.activate.xsi?objectid=" + alpha, m_admin);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "object.info.xsi?objectid=" + alpha);
  EXPECT_FALSE(m_model.Object("alpha")->IsActive());
  page = m_capture.Get("object.info.xsi?objectid=" + alpha, m_admin);
  EXPECT_EQ(Var(page.variables, "activate_title"), "Activate");
  m_capture.Get("object.activate.xsi?objectid=" + alpha, m_admin);
  EXPECT_TRUE(m_model.Object("alpha")->IsActive());
  page = m_capture.Get("object.activate.xsi?objectid=424242", m_admin);
  EXPECT_EQ(page.message, "Object has been deleted");
  EXPECT_EQ(page.lastUrl, "object.info.xsi?objectid=424242");
  EXPECT_EQ(m_capture.Get("object.activate.xsi", m_admin).status, 400);
  page = m_capture.Get("object.activate.xsi?objectid=" + alpha, m_capture.LogIn("reader", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");

  const std::string lost = Id("lost");
  page = m_capture.Get("object.delete.xsi?objectid=" + lost, m_capture.LogIn("own", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  page = m_capture.Get("object.delete.xsi?objectid=" + lost + "&lasturl=network.list.xsi", m_admin);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "network.list.xsi");
  EXPECT_EQ(m_model.Core().GetModel().GetObjectStore().FindObject(
                static_cast<uint32_t>(std::stoul(lost))),
            nullptr);
  EXPECT_EQ(m_model.Model().CountMessage("Object lost deleted"), 1);
  EXPECT_EQ(m_capture.Get("object.delete.xsi", m_admin).status, 400);
}

}  // namespace
}  // namespace ov
