// The network pages through a real server (TPageCapture) on the module's model
// (TObjectTestModel): the tree and its folding per session, quick login, the information
// page, the agent-kind tree, the edit form and store, and confirm-delete, delete, activate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "foundation/TTemplateVariable.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/TNodeStateList.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr uint32_t kAll = 0x200 | 0x400 | 0x20 | 0x40 | 0x800 | 0x1000;

// The rows of a loop of the page (or of a row), each as the values of one variable.
const TTemplateVariable* Loop(const TTemplateLoopRow& scope, const char* name) {
  return scope.Find(name);
}
std::string Var(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string("<absent>");
}
Names Column(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable* rows = Loop(scope, loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) values.push_back(Var(rows->GetRow(i), name));
  return values;
}
const TTemplateLoopRow& Row(const TTemplateLoopRow& scope, const char* loop, int index) {
  return Loop(scope, loop)->GetRow(index);
}

class TObjectPagesNetworksTest : public ::testing::Test {
 protected:
  TObjectPagesNetworksTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAll);
    m_capture.AddOperator("own", "pw", kAll | 0x80);
    m_capture.AddOperator("writer", "pw", 0x400);
    m_capture.AddOperator("objects", "pw", 0x20);
    m_capture.AddOperator("quick", "pw", 0x200 | 0x100, "KEY123");
  }
  std::string Net(int index) { return std::to_string(m_model.NetworkId(index)); }
  std::string ObjectId(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  TRefPtr<TNodeStateList> States(const std::string& session, int set) {
    THttpRequest request;
    request.AddHeader("Cookie", "sessionid=" + session);
    return m_capture.Server().GetSessionNodeStates(request, set);
  }
  THttpSession::THistory History(const std::string& session) {
    THttpRequest request;
    request.AddHeader("Cookie", "sessionid=" + session);
    return m_capture.Server().FindSession(request)->GetHistory();
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
};

TEST_F(TObjectPagesNetworksTest, ListFoldingPerSession) {
  const std::string s = m_capture.LogIn("admin", "pw");
  ASSERT_FALSE(s.empty());
  // A new session: every network folded.
  TPage page = m_capture.Get("network.list.xsi", s);
  ASSERT_EQ(page.templateName, "network_list.xsi");
  EXPECT_EQ(Column(page.variables, "l1", "network_node_name"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), (Names{"1", "1", "1"}));
  EXPECT_EQ(Loop(Row(page.variables, "l1", 0), "l2"), nullptr);
  EXPECT_EQ(Var(page.variables, "ACCESS_NETWORK_WRITE"), "1");
  EXPECT_EQ(Var(page.variables, "SYS.NOLINKS"), "<absent>");
  // net3 is switched off: no status icon, NETWORK_DISABLED.
  EXPECT_EQ(Column(page.variables, "l1", "NETWORK_DISABLED"), (Names{"<absent>", "<absent>", "1"}));
  EXPECT_EQ(Column(page.variables, "l1", "networkstatus"),
            (Names{"sym_off.gif", "sym_off.gif", "<absent>"}));
  EXPECT_EQ(History(s).back().first.Str(), "network.list.xsi");
  EXPECT_EQ(History(s).back().second.Str(), "Network list");

  // A node never shown is stored folded, even for a show command.
  page = m_capture.Get("network.list_shownode.xsi?nodeid=" + ObjectId("alpha"), s);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "network.list.xsi");
  // Unfolding a network shows its hosts, folded.
  m_capture.Get("network.list_shownode.xsi?nodeid=" + Net(0), s);
  page = m_capture.Get("network.list.xsi", s);
  const TTemplateLoopRow& net1 = Row(page.variables, "l1", 0);
  EXPECT_EQ(Var(net1, "node_hidden"), "<absent>");
  EXPECT_EQ(Column(net1, "l2", "object_name"), (Names{"alpha", "dark"}));
  EXPECT_EQ(Column(net1, "l2", "object_hidden"), (Names{"1", "1"}));
  EXPECT_EQ(Column(net1, "l2", "objectstatus"), (Names{"sym_off.gif", "sym_grey.gif"}));
  EXPECT_EQ(Column(net1, "l2", "object_status_title"),
            (Names{"Status: Alarm", "This object is deactivated"}));
  // Now the host unfolds: its agents follow it in the same loop.
  m_capture.Get("network.list_shownode.xsi?nodeid=" + ObjectId("alpha"), s);
  page = m_capture.Get("network.list.xsi", s);
  const TTemplateLoopRow& open = Row(page.variables, "l1", 0);
  EXPECT_EQ(Column(open, "l2", "node_is_agent"),
            (Names{"<absent>", "1", "1", "1", "1", "1", "<absent>"}));
  EXPECT_EQ(Column(open, "l2", "agent_name"),
            (Names{"<absent>", "a_alarm", "a_fail", "a_off", "a_ok", "third", "<absent>"}));
  EXPECT_EQ(Column(open, "l2", "agent_showheader"),
            (Names{"<absent>", "1", "<absent>", "<absent>", "<absent>", "<absent>", "<absent>"}));
  const TTemplateLoopRow& off = Row(open, "l2", 3);
  EXPECT_EQ(Var(off, "agentstatus"), "sym_grey.gif");
  EXPECT_EQ(Var(off, "agent_status_title"), "This agent is deactivated");
  EXPECT_EQ(Var(off, "STATUS_HREF"),
            "agent.info.xsi?objectid=" + ObjectId("alpha") +
                "&amp;agentid=" + std::to_string(m_model.AgentId("a_off")));
  EXPECT_EQ(Var(off, "agent_type"), "Scripted");
  EXPECT_EQ(Var(off, "SYMBOL"), "sym_test.gif");

  // all=TRUE is not "true": only the one node folds.
  m_capture.Get("network.list_hidenode.xsi?nodeid=" + Net(0) + "&all=TRUE", s);
  page = m_capture.Get("network.list.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), (Names{"1", "1", "1"}));
  m_capture.Get("network.list_shownode.xsi?nodeid=" + Net(0), s);
  // all=true folds every node seen in the session, and leaves the kind tree's set alone.
  States(s, 3);
  m_capture.Get("network.byagent.xsi", s);
  const int typeEntries = States(s, 3)->GetCount();
  m_capture.Get("network.list_hidenode.xsi?nodeid=0&all=true", s);
  page = m_capture.Get("network.list.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), (Names{"1", "1", "1"}));
  EXPECT_EQ(States(s, 3)->GetCount(), typeEntries);
  m_capture.Get("network.list_shownode.xsi?nodeid=0&all=true", s);
  page = m_capture.Get("network.list.xsi", s);
  EXPECT_EQ(Column(Row(page.variables, "l1", 0), "l2", "object_hidden").size(), 9u);
}

TEST_F(TObjectPagesNetworksTest, MaintenanceAndMissingNode) {
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("network.list.xsi", s);
  m_capture.Get("network.list_shownode.xsi?nodeid=" + Net(1), s);
  m_capture.Get("network.list.xsi", s);
  m_capture.Get("network.list_shownode.xsi?nodeid=" + ObjectId("maint"), s);
  const TPage page = m_capture.Get("network.list.xsi", s);
  const TTemplateLoopRow& net2 = Row(page.variables, "l1", 1);
  ASSERT_EQ(Var(net2, "network_node_name"), "net2");
  const TTemplateLoopRow& maint = Row(net2, "l2", 0);
  EXPECT_EQ(Var(maint, "OBJECT_MAINTENANCE"), "1");
  EXPECT_EQ(Var(maint, "objectstatus"), "<absent>");
  EXPECT_EQ(Column(net2, "l2", "agent_nexttest"),
            (Names{"<absent>", "Maintenance", "Maintenance"}));
  EXPECT_EQ(Column(net2, "l2", "agent_parentmaintenance"), (Names{"<absent>", "1", "1"}));
  EXPECT_EQ(Column(net2, "l2", "agentstatus"), (Names{"<absent>", "<absent>", "<absent>"}));
  // A switch without nodeid is answered 400.
  EXPECT_EQ(m_capture.Get("network.list_shownode.xsi", s).status, 400);
  EXPECT_EQ(m_capture.Get("network.info.xsi", s).status, 400);
}

TEST_F(TObjectPagesNetworksTest, NodeStatesHeldElsewhere) {
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("network.list.xsi", s);
  const TRefPtr<TNodeStateList> states = States(s, 2);
  const int before = states->GetCount();
  ASSERT_TRUE(states->Lock());
  // The tree is shown unfolded and nothing is stored.
  const TPage page = m_capture.Get("network.list.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"),
            (Names{"<absent>", "<absent>", "<absent>"}));
  EXPECT_EQ(Column(Row(page.variables, "l1", 0), "l2", "object_name").size(), 9u);
  states->Unlock();
  EXPECT_EQ(states->GetCount(), before);
}

TEST_F(TObjectPagesNetworksTest, AccessAndQuickLogin) {
  static const struct {
    const char* login;
    const char* url;
    const char* templateName;
  } kCases[] = {
      {"writer", "network.list.xsi", "network_list.xsi"},
      {"objects", "network.list.xsi", "message_ok.xsi"},
      {"objects", "network.byagent.xsi", "message_ok.xsi"},
      {"objects", "network.info.xsi?networkid=1", "message_ok.xsi"},
      {"objects", "network.list_shownode.xsi?nodeid=1", "message_ok.xsi"},
      {"quick", "network.new.xsi", "message_ok.xsi"},
      {"quick", "network.activate.xsi?networkid=1", "message_ok.xsi"},
      {"writer", "network.new.xsi", "network_edit.xsi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.url);
    const TPage page = m_capture.Get(c.url, m_capture.LogIn(c.login, "pw"));
    EXPECT_EQ(page.templateName, c.templateName);
    if (page.templateName == "message_ok.xsi") {
      EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
    }
  }
  // Quick login: no session, no links, the tree unfolded; another session's history stays.
  const std::string s = m_capture.LogIn("admin", "pw");
  const size_t history = History(s).size();
  const TPage page = m_capture.Get("autologin.xsi?user=quick&key=KEY123&page=2", s);
  ASSERT_EQ(page.templateName, "network_list.xsi");
  EXPECT_EQ(Var(page.variables, "SYS.NOLINKS"), "1");
  EXPECT_EQ(Column(page.variables, "l1", "SYS.NOLINKS"), (Names{"1", "1", "1"}));
  EXPECT_EQ(History(s).size(), history);
  const TPage quick = m_capture.Get("autologin.xsi?user=quick&key=KEY123&page=2");
  EXPECT_EQ(Column(quick.variables, "l1", "node_hidden"),
            (Names{"<absent>", "<absent>", "<absent>"}));
  EXPECT_EQ(Var(Row(Row(quick.variables, "l1", 0), "l2", 0), "SYS.NOLINKS"), "1");
  EXPECT_EQ(m_capture.Get("autologin.xsi?user=quick&key=WRONG&page=2").status, 403);
}

// A host whose network no longer exists is left out; both trees still render.
TEST_F(TObjectPagesNetworksTest, HostOfAMissingNetwork) {
  TRefPtr<TTavrixObject> stray = m_model.Model().AddObject("stray", {"s1"});
  stray->SetNetworkId(4242);
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("network.list.xsi", s);
  m_capture.Get("network.list_shownode.xsi?nodeid=0&all=true", s);
  TPage page = m_capture.Get("network.list.xsi", s);
  ASSERT_EQ(page.templateName, "network_list.xsi");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find("stray"), std::string::npos);
  page = m_capture.Get("network.byagent.xsi", s);
  ASSERT_EQ(page.templateName, "network_typelist.xsi");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find("stray"), std::string::npos);
}

TEST_F(TObjectPagesNetworksTest, InfoPage) {
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("network.info.xsi?networkid=" + Net(0), s);
  ASSERT_EQ(page.templateName, "network_info.xsi");
  EXPECT_EQ(Var(page.variables, "lasturl"), "network.info.xsi?networkid=" + Net(0));
  EXPECT_EQ(Var(page.variables, "network_is_default"), "1");
  EXPECT_EQ(Var(page.variables, "activate_title"), "Deactivate");
  EXPECT_EQ(Var(page.variables, "networkstatus"), "sym_off.gif");
  EXPECT_EQ(Var(page.variables, "SHOW_AUTOSCAN"), "1");
  EXPECT_EQ(Column(page.variables, "l1", "objectname"), (Names{"alpha", "dark"}));
  EXPECT_EQ(Column(page.variables, "l1", "objectstatus_title"),
            (Names{"Status: Alarm", "This object is deactivated"}));
  EXPECT_EQ(History(s).back().second.Str(), "Network info net1");

  page = m_capture.Get("network.info.xsi?networkid=" + Net(2), s);
  EXPECT_EQ(Var(page.variables, "network_is_default"), "<absent>");
  EXPECT_EQ(Var(page.variables, "activate_title"), "Activate");
  EXPECT_EQ(Var(page.variables, "networkstatus_title"), "This network is deactivated");
  EXPECT_EQ(Column(page.variables, "l1", "objectstatus_title"),
            (Names{"This object&#39;s network is deactivated"}));
  page = m_capture.Get("network.info.xsi?networkid=" + Net(1), s);
  EXPECT_EQ(Column(page.variables, "l1", "object_maintenance"), (Names{"1"}));
  EXPECT_EQ(Column(page.variables, "l1", "STATUS_HREF"), (Names{"<absent>"}));

  // Own objects only: the other group's host is absent, and no auto-scan.
  page = m_capture.Get("network.info.xsi?networkid=" + Net(0), m_capture.LogIn("own", "pw"));
  EXPECT_EQ(Column(page.variables, "l1", "objectname"), (Names{"alpha"}));
  EXPECT_EQ(Var(page.variables, "SHOW_AUTOSCAN"), "<absent>");

  page = m_capture.Get("network.info.xsi?networkid=987654", s);
  EXPECT_EQ(page.message, "Network has been deleted");
  EXPECT_EQ(page.lastUrl, "network.list.xsi");
}

TEST_F(TObjectPagesNetworksTest, ByAgentTypeFolding) {
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("network.byagent.xsi", s);
  ASSERT_EQ(page.templateName, "network_typelist.xsi");
  EXPECT_EQ(Column(page.variables, "l1", "agent_typename"), (Names{"Scripted", "Second", "Third"}));
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), (Names{"1", "1", "1"}));
  const std::string scripted = Column(page.variables, "l1", "nodeid")[0];
  m_capture.Get("network.typelist_shownode.xsi?nodeid=" + scripted + "&flags=1", s);
  page = m_capture.Get("network.byagent.xsi", s);
  const TTemplateLoopRow& type = Row(page.variables, "l1", 0);
  EXPECT_EQ(Column(type, "l2", "network_name"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(Column(type, "l2", "network_hidden"), (Names{"1", "1", "1"}));
  EXPECT_EQ(Column(type, "l2", "networkstatus_title"),
            (Names{"Status: Alarm", "Status: Alarm", "This network is deactivated"}));
  m_capture.Get("network.typelist_shownode.xsi?nodeid=" + Net(0) + "&flags=0&parent=" + scripted,
                s);
  page = m_capture.Get("network.byagent.xsi", s);
  const TTemplateLoopRow& open = Row(page.variables, "l1", 0);
  EXPECT_EQ(Column(open, "l2", "agent_name"), (Names{"<absent>", "a_alarm", "a_fail", "a_off",
                                                     "a_ok", "d_ok", "<absent>", "<absent>"}));
  EXPECT_EQ(Var(Row(open, "l2", 5), "agent_status_title"),
            "This agent&#39;s object is deactivated");
  EXPECT_EQ(Var(Row(open, "l2", 5), "agent_parentname"), "dark");
  EXPECT_EQ(History(s).back().second.Str(), "Network by agent type");
}

TEST_F(TObjectPagesNetworksTest, EditFormAndStore) {
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("network.new.xsi?lasturl=network.list.xsi", s);
  EXPECT_EQ(Var(page.variables, "newnetwork"), "1");
  EXPECT_EQ(Var(page.variables, "network_active"), "checked");
  EXPECT_EQ(Var(page.variables, "lasturl"), "network.list.xsi");

  const std::string fields =
      "&txtNetworkDescription=d&txtCustomerName=posted&txtCustomerAddress1=&txtCustomerAddress2="
      "&txtCustomerPhone=&txtCustomerFax=&txtCustomerContact=&txtCustomerContactEmail="
      "&txtCustomerContactCellphone=&txtCustomerAdditional=";
  static const struct {
    const char* name;
    std::string body;
    const char* error;
  } kRefused[] = {
      {"blank name", "networkid=&txtNetworkName=++", "Network name is missing"},
      {"no name", "networkid=", "Network name missing"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    page = m_capture.Post("network.store.xsi", c.body + fields + "&lasturl=network.list.xsi", s);
    ASSERT_EQ(page.templateName, "network_edit.xsi");
    EXPECT_EQ(Var(page.variables, "error"), "1");
    EXPECT_EQ(Var(page.variables, "network_error"), c.error);
    EXPECT_EQ(Var(page.variables, "customer_name"), "posted");
  }
  // Shown again for a stored network: posted texts, stored check boxes.
  page =
      m_capture.Post("network.store.xsi", "networkid=" + Net(0) + "&txtNetworkName=" + fields, s);
  EXPECT_EQ(Var(page.variables, "networkid"), Net(0));
  EXPECT_EQ(Var(page.variables, "network_active"), "checked");
  EXPECT_EQ(Var(page.variables, "network_default"), "checked");
  EXPECT_EQ(Var(page.variables, "networkdescription"), "d");

  // Cancel never stores, even without a name.
  const int count = m_model.Core().GetModel().GetObjectStore().GetNetworkCount();
  page = m_capture.Post("network.store.xsi", "btnCancel=Cancel&lasturl=network.list.xsi", s);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "network.list.xsi");
  EXPECT_EQ(m_model.Core().GetModel().GetObjectStore().GetNetworkCount(), count);

  // A stored new network, trimmed, with texts that must come back as text.
  page =
      m_capture.Post("network.store.xsi",
                     "networkid=&txtNetworkName=++branch++&chkActive=1&chkDefault=1"
                     "&txtNetworkDescription=&txtCustomerName=%3Cb%3E%22%26&txtCustomerAddress1="
                     "&txtCustomerAddress2=&txtCustomerPhone=&txtCustomerFax=&txtCustomerContact="
                     "&txtCustomerContactEmail=&txtCustomerContactCellphone="
                     "&txtCustomerAdditional=&lasturl=network.list.xsi",
                     s);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "network.list.xsi");
  ASSERT_EQ(m_model.Core().GetModel().GetObjectStore().GetNetworkCount(), count + 1);
  const TRefPtr<TNetwork> made = m_model.Core().GetModel().GetObjectStore().GetNetwork(count);
  EXPECT_EQ(made->GetName().Str(), "branch");
  EXPECT_EQ(m_model.Core().GetModel().GetObjectStore().GetDefaultNetworkId(), made->GetId());
  page = m_capture.Get("network.info.xsi?networkid=" + std::to_string(made->GetId()), s);
  EXPECT_EQ(Var(page.variables, "customer_name"), "&lt;b&gt;&quot;&amp;");
  EXPECT_NE(page.body.find("&lt;b&gt;&quot;&amp;"), std::string::npos);
  EXPECT_EQ(page.body.find("<b>\""), std::string::npos);

  page = m_capture.Get("network.edit.xsi?networkid=" + std::to_string(made->GetId()), s);
  EXPECT_EQ(Var(page.variables, "networkname"), "branch");
  EXPECT_EQ(Var(page.variables, "newnetwork"), "<absent>");
  page = m_capture.Get("network.edit.xsi?networkid=0", s);
  EXPECT_EQ(Var(page.variables, "newnetwork"), "1");
}

TEST_F(TObjectPagesNetworksTest, ConfirmDeleteAndActivate) {
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("network.confirmremove.xsi?networkid=" + Net(0), s);
  EXPECT_EQ(page.message, "Illegal to remove the default network");
  EXPECT_EQ(page.lastUrl, "network.list.xsi");
  page = m_capture.Get(
      "network.confirmremove.xsi?networkid=" + Net(1) + "&nexturl=network.list.xsi", s);
  ASSERT_EQ(page.templateName, "network_confirmdelete.xsi");
  EXPECT_EQ(Var(page.variables, "networkname"), "net2");
  EXPECT_EQ(Var(page.variables, "nexturl"), "network.list.xsi");

  page = m_capture.Post("network.delete.xsi", "networkid=" + Net(1), s);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "network.list.xsi");
  EXPECT_EQ(m_model.Object("maint")->GetNetworkId(), m_model.NetworkId(0));
  page = m_capture.Post("network.delete.xsi", "networkid=" + Net(1) + "&lasturl=index.xsi", s);
  EXPECT_EQ(page.message, "Network has been deleted");
  EXPECT_EQ(page.lastUrl, "index.xsi");

  for (const char* title : {"Activate", "Deactivate"}) {
    page = m_capture.Get("network.activate.xsi?networkid=" + Net(0), s);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "network.info.xsi?networkid=" + Net(0));
    page = m_capture.Get(page.location, s);
    EXPECT_EQ(Var(page.variables, "activate_title"), title);
  }
  EXPECT_EQ(m_capture.Get("network.delete.xsi", s).status, 400);
}

}  // namespace
}  // namespace ov
