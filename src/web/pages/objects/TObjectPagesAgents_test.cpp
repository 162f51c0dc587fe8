// The agent views through a real server (TPageCapture) on the module's model
// (TObjectTestModel): the agent table with its filters, sort orders and quick-login view, the
// status grid, the tree of agent kinds with its folding per session, and the uptime list.
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TTime.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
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

constexpr uint32_t kAll = 0x20 | 0x40 | 0x200 | 0x400 | 0x800 | 0x1000;
constexpr const char* kAbsent = "<absent>";
constexpr const char* kNoAccess = "You do not have sufficient access to view this page";

std::string Var(const TTemplateLoopRow& row, const char* name) {
  const TTemplateVariable* variable = row.Find(name);
  return variable != nullptr ? variable->GetValue().Str() : std::string(kAbsent);
}
Names Column(const TTemplateLoopRow& scope, const char* loop, const char* name) {
  Names values;
  const TTemplateVariable* rows = scope.Find(loop);
  if (rows == nullptr) return values;
  for (int i = 0; i < rows->GetRowCount(); ++i) values.push_back(Var(rows->GetRow(i), name));
  return values;
}
int RowCount(const TTemplateLoopRow& scope, const char* loop) {
  const TTemplateVariable* rows = scope.Find(loop);
  return rows != nullptr ? rows->GetRowCount() : -1;
}
const TTemplateLoopRow& Row(const TTemplateLoopRow& scope, const char* loop, int index) {
  return scope.Find(loop)->GetRow(index);
}
// The row of the loop whose variable has the value.
const TTemplateLoopRow* RowWith(const TTemplateLoopRow& scope, const char* loop,
                                const char* name, const std::string& value) {
  const TTemplateVariable* rows = scope.Find(loop);
  for (int i = 0; rows != nullptr && i < rows->GetRowCount(); ++i) {
    if (Var(rows->GetRow(i), name) == value) return &rows->GetRow(i);
  }
  return nullptr;
}

class TObjectPagesAgentsTest : public ::testing::Test {
 protected:
  TObjectPagesAgentsTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAll);
    m_capture.AddOperator("own", "pw", 0x800 | 0x80);
    m_capture.AddOperator("other", "pw", 0x800 | 0x80);
    m_capture.AddOperator("lonely", "pw", 0x800 | 0x80);
    m_capture.AddOperator("ghost", "pw", 0x800 | 0x80);
    m_capture.AddOperator("writer", "pw", 0x1000);
    m_capture.AddOperator("objects", "pw", 0x20 | 0x40);
    m_capture.AddOperator("quick", "pw", 0x100 | 0x1000 | 0x20, "KEY123");
    // An operator of the model in no group: he sees no host.
    TListLocks locks(m_model.Core().GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite}});
    EXPECT_TRUE(locks.Lock(TTavrixCore::kLockTimeoutMs));
    TRefPtr<TOperator> lonely = MakeRef<TOperator>();
    lonely->SetUserName("lonely");
    EXPECT_TRUE(m_model.Core().GetModel().GetOperatorStore().AddOperator(lonely.Get()));
  }
  std::string Id(const char* agent) { return std::to_string(m_model.AgentId(agent)); }
  std::string ObjectId(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  THttpSession::THistory History(const std::string& session) {
    THttpRequest request;
    request.AddHeader("Cookie", "sessionid=" + session);
    return m_capture.Server().FindSession(request)->GetHistory();
  }
  TRefPtr<TNodeStateList> States(const std::string& session) {
    THttpRequest request;
    request.AddHeader("Cookie", "sessionid=" + session);
    return m_capture.Server().GetSessionTypeTreeStates(request);
  }
  // Uptime figures of an agent: up, down and unknown percent over the period.
  void SetUptime(const char* agent, float up, float down, float unknown, uint32_t from,
                 uint32_t to) {
    TTavrixPlugin* plugin = m_model.Agent(agent);
    TWriteGuard own(plugin->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    TTavrixPlugin::TUptimeStatistics stats;
    stats.values[0] = up;
    stats.values[1] = up * 36;
    stats.values[2] = down;
    stats.values[3] = down * 36;
    stats.values[4] = unknown;
    stats.values[5] = unknown * 36;
    stats.periodStart = from;
    stats.periodEnd = to;
    plugin->SetUptimeStatistics(stats);
  }
  void Rename(const char* agent, const char* name) {
    TTavrixPlugin* plugin = m_model.Agent(agent);
    TWriteGuard own(plugin->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    plugin->SetName(name);
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
};

TEST_F(TObjectPagesAgentsTest, RightsOfTheFourViews) {
  static const struct {
    const char* login;  // "" for a request without a session
    const char* url;
    const char* templateName;
    const char* message;
  } kCases[] = {
      {"writer", "agent.list.xsi", "agent_list.xsi", ""},
      {"writer", "agent.minilist.xsi", "agent_minilist2.xsi", ""},
      {"writer", "agent.typelist.xsi", "agent_typelist2.xsi", ""},
      {"writer", "agent.uptimelist.xsi", "agent_uptime_list.xsi", ""},
      {"objects", "agent.list.xsi", "message_ok.xsi", kNoAccess},
      {"objects", "agent.minilist.xsi", "message_ok.xsi", kNoAccess},
      {"objects", "agent.typelist.xsi", "message_ok.xsi", kNoAccess},
      {"objects", "agent.uptimelist.xsi", "message_ok.xsi", kNoAccess},
      {"objects", "agent.typelist_shownode.xsi?nodeid=1", "message_ok.xsi", kNoAccess},
      // Without a session the server sends the browser to the login page first.
      {"", "agent.list.xsi", "", ""},
      {"", "agent.typelist.xsi", "", ""},
      {"", "agent.uptimelist.xsi", "", ""},
      {"ghost", "agent.list.xsi", "message_ok.xsi", "Failed to find user information"},
      {"ghost", "agent.minilist.xsi", "message_ok.xsi", "Failed to find user information"},
      {"ghost", "agent.typelist.xsi", "message_ok.xsi", "Failed to find user information"},
      {"ghost", "agent.uptimelist.xsi", "message_ok.xsi", "Failed to find user information"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.url);
    const std::string session = *c.login != '\0' ? m_capture.LogIn(c.login, "pw") : "";
    const TPage page = m_capture.Get(c.url, session);
    EXPECT_EQ(page.templateName, c.templateName);
    EXPECT_EQ(page.message, c.message);
    EXPECT_EQ(page.status, *c.login != '\0' ? 200 : 302);
    if (std::string(c.login) == "ghost") {
      // Each refusal of the data operation leads back to its own list.
      EXPECT_EQ(page.lastUrl, std::string(c.url).find("uptime") != std::string::npos
                                  ? "agent.uptimelist.xsi"
                                  : std::string(c.url).find("typelist") != std::string::npos
                                        ? "index.xsi"
                                        : "agent.list.xsi");
    } else if (page.templateName == "message_ok.xsi") {
      EXPECT_EQ(page.lastUrl, "index.xsi");
    }
  }
}

TEST_F(TObjectPagesAgentsTest, FiltersVariablesAndHistory) {
  static const struct {
    const char* query;
    Names names;
    const char* alarmMode;
    const char* historyUrl;  // null: no entry is made
    const char* historyTitle;
  } kCases[] = {
      {"", {"a_alarm", "a_fail", "l_fail", "a_off", "a_ok", "d_ok", "m_alarm", "m_off", "second",
            "third"},
       kAbsent, "agent.list.xsi", "Agent list"},
      {"?filter=1", {"a_alarm", "m_alarm"}, "1", "agent.list.xsi?filter=1", "Agents with alarms"},
      {"?filter=6", {"a_fail", "l_fail", "a_off", "m_off"}, kAbsent, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    const std::string s = m_capture.LogIn("admin", "pw");
    m_capture.Get("agent.uptimelist.xsi", s);
    const TPage page = m_capture.Get(std::string("agent.list.xsi") + c.query, s);
    ASSERT_EQ(page.templateName, "agent_list.xsi");
    EXPECT_EQ(Column(page.variables, "l1", "agentname"), c.names);
    EXPECT_EQ(Var(page.variables, "ALARMMODE"), c.alarmMode);
    EXPECT_EQ(Var(page.variables, "filtersetting"), c.alarmMode);
    EXPECT_EQ(Var(page.variables, "SYS.NOLINKS"), kAbsent);
    const THttpSession::THistory history = History(s);
    if (c.historyUrl == nullptr) {
      EXPECT_EQ(history.back().first.Str(), "agent.uptimelist.xsi");
    } else {
      EXPECT_EQ(history.back().first.Str(), c.historyUrl);
      EXPECT_EQ(history.back().second.Str(), c.historyTitle);
    }
  }
}

TEST_F(TObjectPagesAgentsTest, SortOrders) {
  // Figures for the three percentage orders, on agents of the third group only.
  SetUptime("a_ok", 90, 10, 5, 1000, 2000);
  SetUptime("d_ok", 70, 30, 3, 1000, 2000);
  SetUptime("third", 50, 50, 1, 1000, 2000);
  const Names byName = {"a_alarm", "a_fail", "l_fail", "a_off", "a_ok",
                        "d_ok",    "m_alarm", "m_off", "second", "third"};
  static const struct {
    const char* sort;
    const char* column;  // the page's column the rows are checked by
    Names values;        // its values from the first row on (further rows unchecked)
  } kCases[] = {
      {"-1", "agentname",
       {"a_ok", "a_fail", "a_alarm", "a_off", "third", "m_alarm", "m_off", "d_ok", "second",
        "l_fail"}},
      {"0", "agentname", byName},
      {"42", "agentname", byName},
      {"abc", "agentname", byName},
      {"1", "agentparent",
       {"alpha", "alpha", "lost", "alpha", "alpha", "alpha", "dark", "dark", "maint", "maint"}},
      {"2", "agentname", {"a_alarm"}},
      {"3", "agenttype",
       {"Scripted", "Scripted", "Scripted", "Scripted", "Scripted", "Scripted", "Scripted",
        "Scripted", "Second", "Third"}},
      {"4", "agentname", {"a_alarm"}},
      {"5", "agentname", {"a_alarm"}},
      {"6", "agentname", {"a_alarm"}},
      {"7", "agentname", {"a_alarm", "a_fail", "l_fail", "a_ok", "d_ok", "third"}},
      {"8", "agentname", {"a_alarm", "a_fail", "l_fail", "third", "d_ok", "a_ok"}},
      {"9", "agentname", {"a_alarm", "a_fail", "l_fail", "a_ok", "d_ok", "third"}},
  };
  const std::string s = m_capture.LogIn("admin", "pw");
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("sort=") + c.sort);
    const TPage page = m_capture.Get(std::string("agent.list.xsi?sort=") + c.sort, s);
    Names values = Column(page.variables, "l1", c.column);
    ASSERT_EQ(values.size(), 10u);
    // The two failed agents have equal keys for every order but the name: either may lead.
    if (std::string(c.sort) != "-1" && values[1] == "l_fail") std::swap(values[1], values[2]);
    values.resize(c.values.size());
    EXPECT_EQ(values, c.values);
  }
}

// The plain order (no groups) of the status order: its texts compare as text.
TEST_F(TObjectPagesAgentsTest, StatusSortComparesAsText) {
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetAgentList(result, 0, "", false, 2, false, error));
  EXPECT_EQ(TObjectTestModel::Column(result, "status_sort"),
            (Names{"1", "1", "1", "1", "10", "2", "2", "20", "20", "3"}));
}

TEST_F(TObjectPagesAgentsTest, StatusCellsMaintenanceAndDeactivation) {
  // A deactivated host in a deactivated network: the host's state is named.
  m_model.Object("lost")->SetActive(false);
  m_model.Model().AddObject("spare", {"s_ok"})->SetNetworkId(m_model.NetworkId(2));
  const std::string s = m_capture.LogIn("admin", "pw");
  const TPage page = m_capture.Get("agent.list.xsi", s);
  const std::string alpha = ObjectId("alpha");
  static const struct {
    const char* agent;
    const char* icon;
    const char* title;
    const char* link;  // "agent", "object" or "network"
  } kCases[] = {
      {"a_ok", "sym_on.gif", "Status: Ok", "agent"},
      {"a_fail", "sym_yellow.gif", "Status: Failed", "agent"},
      {"a_alarm", "sym_off.gif", "Status: Alarm", "agent"},
      {"a_off", "sym_grey.gif", "This agent is deactivated", "agent"},
      {"d_ok", "sym_grey.gif", "This agent&#39;s object is deactivated", "object"},
      {"l_fail", "sym_grey.gif", "This agent&#39;s object is deactivated", "object"},
      {"s_ok", "sym_grey.gif", "This agent&#39;s network is deactivated", "network"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agent);
    const TTemplateLoopRow* row = RowWith(page.variables, "l1", "agentname", c.agent);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Var(*row, "agentstatus"), c.icon);
    EXPECT_EQ(Var(*row, "agent_status_title"), c.title);
    const std::string objectId = Var(*row, "objectid");
    const std::string link = std::string(c.link) == "agent"
                                 ? "agent.info.xsi?objectid=" + objectId + "&amp;agentid=" +
                                       Var(*row, "agentid")
                             : std::string(c.link) == "object"
                                 ? "object.info.xsi?objectid=" + objectId
                                 : "network.info.xsi?networkid=" +
                                       std::to_string(m_model.NetworkId(2));
    EXPECT_EQ(Var(*row, "STATUS_HREF"), link);
    EXPECT_EQ(Var(*row, "agent_parentmaintenace"), kAbsent);
    EXPECT_EQ(Var(*row, "ACCESS_AGENTS"), "1");
    EXPECT_EQ(Var(*row, "ACCESS_OBJECTS_READ"), "1");
  }
  // The host in maintenance: no symbol, whatever the agent's own state.
  for (const char* agent : {"m_alarm", "m_off"}) {
    SCOPED_TRACE(agent);
    const TTemplateLoopRow* row = RowWith(page.variables, "l1", "agentname", agent);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Var(*row, "agent_parentmaintenace"), "1");
    EXPECT_EQ(Var(*row, "agentnextcheck"), "Maintenance");
    EXPECT_EQ(Var(*row, "agentstatus"), kAbsent);
    EXPECT_EQ(Var(*row, "agent_status_title"), kAbsent);
    EXPECT_EQ(Var(*row, "STATUS_HREF"), kAbsent);
  }
  const TTemplateLoopRow* ok = RowWith(page.variables, "l1", "agentname", "a_ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(Var(*ok, "agentparent"), "alpha");
  EXPECT_EQ(Var(*ok, "symbol"), "sym_test.gif");
  EXPECT_EQ(Var(*ok, "agenttype"), "Scripted");
  EXPECT_EQ(Var(*ok, "objectid"), alpha);
  EXPECT_NE(Var(*ok, "agentnextcheck"), kAbsent);
  EXPECT_NE(Var(*ok, "agentuptime"), kAbsent);
  EXPECT_EQ(Var(*ok, "agentalarmcount"), "0");

  // Rights on the rows: agents write only, no objects right.
  const TPage writer = m_capture.Get("agent.list.xsi", m_capture.LogIn("writer", "pw"));
  EXPECT_EQ(Column(writer.variables, "l1", "ACCESS_OBJECTS_READ"), Names(11, kAbsent));
  EXPECT_EQ(Column(writer.variables, "l1", "ACCESS_AGENTS"), Names(11, "1"));
}

// A status without a symbol of its own gives an empty status cell, also after a row that had
// one (the rows are made one after another into the same strings).
TEST_F(TObjectPagesAgentsTest, AStatusWithoutASymbolLeavesTheCellEmpty) {
  m_model.Agent("third")->SetStatus(4);
  const std::string s = m_capture.LogIn("admin", "pw");
  const TPage page = m_capture.Get("agent.list.xsi?sort=-1", s);
  const Names names = Column(page.variables, "l1", "agentname");
  const auto third = std::find(names.begin(), names.end(), "third");
  ASSERT_NE(third, names.end());
  ASSERT_NE(third, names.begin());
  const TTemplateLoopRow& before =
      Row(page.variables, "l1", static_cast<int>(third - names.begin()) - 1);
  EXPECT_NE(Var(before, "agent_status_title"), "");
  const TTemplateLoopRow* row = RowWith(page.variables, "l1", "agentname", "third");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Var(*row, "agentstatus"), "");
  EXPECT_EQ(Var(*row, "agent_status_title"), "");
  EXPECT_NE(Var(*row, "STATUS_HREF"), "");
}

TEST_F(TObjectPagesAgentsTest, AnAgentHeldElsewhereStillGetsAGreyRow) {
  const std::string s = m_capture.LogIn("admin", "pw");
  const THeldLock held(m_model.Agent("a_fail")->GetLock());
  const TPage page = m_capture.Get("agent.list.xsi?sort=-1", s);
  ASSERT_EQ(page.templateName, "agent_list.xsi");
  ASSERT_EQ(RowCount(page.variables, "l1"), 10);
  const TTemplateLoopRow& row = Row(page.variables, "l1", 1);
  EXPECT_EQ(Var(row, "agentname"), "");
  EXPECT_EQ(Var(row, "agenttype"), "");
  EXPECT_EQ(Var(row, "agentparent"), "alpha");
  EXPECT_EQ(Var(row, "agentstatus"), "sym_grey.gif");
  EXPECT_EQ(Var(row, "agent_status_title"), "This agent is deactivated");
  // A state filter cannot tell what the held agent's state is, so it leaves it out.
  const TPage failed = m_capture.Get("agent.list.xsi?filter=4", s);
  EXPECT_EQ(Column(failed.variables, "l1", "agentname"), (Names{"l_fail"}));
}

TEST_F(TObjectPagesAgentsTest, NamesAreEscapedOnEveryView) {
  Rename("a_ok", "<b>\"ok\"");
  SetUptime("a_ok", 90, 10, 0, 1000, 2000);
  const std::string escaped = "&lt;b&gt;&quot;ok&quot;";
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("agent.list.xsi", s);
  EXPECT_NE(RowWith(page.variables, "l1", "agentname", escaped), nullptr);
  EXPECT_EQ(page.body.find("<b>\"ok"), std::string::npos);
  page = m_capture.Get("agent.uptimelist.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "agentname"), (Names{escaped}));
  page = m_capture.Get("agent.minilist.xsi?sort=-1", s);
  EXPECT_EQ(Var(Row(page.variables, "l1", 0), "agent_status_title_1"),
            escaped + " - alpha - Status: Ok");
  m_capture.Get("agent.typelist.xsi", s);
  m_capture.Get("agent.typelist_shownode.xsi?nodeid=0&all=true", s);
  page = m_capture.Get("agent.typelist.xsi", s);
  EXPECT_NE(RowWith(Row(page.variables, "l1", 0), "l2", "node_agentname", escaped), nullptr);
  EXPECT_EQ(page.body.find("<b>\"ok"), std::string::npos);
}

TEST_F(TObjectPagesAgentsTest, OwnObjectsOnly) {
  static const struct {
    const char* login;
    Names names;
  } kCases[] = {
      {"own", {"a_alarm", "a_fail", "a_off", "a_ok", "m_alarm", "m_off", "third"}},
      {"other", {"l_fail", "d_ok", "second"}},
      {"lonely", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login);
    const std::string s = m_capture.LogIn(c.login, "pw");
    TPage page = m_capture.Get("agent.list.xsi", s);
    ASSERT_EQ(page.templateName, "agent_list.xsi");
    EXPECT_EQ(Column(page.variables, "l1", "agentname"), c.names);
    page = m_capture.Get("agent.typelist.xsi", s);
    ASSERT_EQ(page.templateName, "agent_typelist2.xsi");
    EXPECT_EQ(Var(page.variables, "is_allnodes_closed"), "1");
    page = m_capture.Get("agent.minilist.xsi", s);
    EXPECT_EQ(RowCount(page.variables, "l1"), c.names.empty() ? 0 : 1);
  }
}

TEST_F(TObjectPagesAgentsTest, MiniListEightToARow) {
  // 10 agents of the model, 5 more for "other" (8 in all for him), 2 for nobody: 17.
  TRefPtr<TTavrixObject> more =
      m_model.Model().AddObject("more", {"x1", "x2", "x3", "x4", "x5"});
  more->SetOperatorGroupId(m_model.GroupId("other"));
  more->SetNetworkId(m_model.NetworkId(0));
  m_model.Model().AddObject("rest", {"y1", "y2"});
  static const struct {
    const char* login;
    std::vector<int> cells;  // filled cells per row
  } kCases[] = {
      {"admin", {8, 8, 1}},
      {"other", {8}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login);
    const std::string s = m_capture.LogIn(c.login, "pw");
    const TPage page = m_capture.Get("agent.minilist.xsi?filter=1", s);
    ASSERT_EQ(page.templateName, "agent_minilist2.xsi");
    ASSERT_EQ(RowCount(page.variables, "l1"), static_cast<int>(c.cells.size()));
    for (size_t r = 0; r < c.cells.size(); ++r) {
      const TTemplateLoopRow& row = Row(page.variables, "l1", static_cast<int>(r));
      for (int n = 1; n <= 8; ++n) {
        const std::string available = Var(row, ("available_" + std::to_string(n)).c_str());
        EXPECT_EQ(available, n <= c.cells[r] ? "1" : kAbsent) << "row " << r << " cell " << n;
      }
    }
    EXPECT_EQ(History(s).back().first.Str(), "agent.minilist.xsi?filter=1");
    EXPECT_EQ(History(s).back().second.Str(), "Agent mini list");
  }
}

TEST_F(TObjectPagesAgentsTest, MiniListCells) {
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("agent.minilist.xsi?sort=-1", s);
  // Model order: alpha's five, maint's two, dark's two, lost's one.
  const TTemplateLoopRow& first = Row(page.variables, "l1", 0);
  EXPECT_EQ(Var(first, "parentid_1"), ObjectId("alpha"));
  EXPECT_EQ(Var(first, "agentid_1"), Id("a_ok"));
  EXPECT_EQ(Var(first, "agentstatus_1"), "sym_on.gif");
  EXPECT_EQ(Var(first, "agent_status_title_1"), "a_ok - alpha - Status: Ok");
  EXPECT_EQ(Var(first, "STATUS_HREF_1"),
            "agent.info.xsi?objectid=" + ObjectId("alpha") + "&amp;agentid=" + Id("a_ok"));
  EXPECT_EQ(Var(first, "agent_status_title_4"), "a_off - alpha - This agent is deactivated");
  EXPECT_EQ(Var(first, "agentstatus_4"), "sym_grey.gif");
  EXPECT_EQ(Var(first, "agent_parentmaintenance_6"), "1");
  EXPECT_EQ(Var(first, "maintenance_title_6"), "m_alarm - maint");
  EXPECT_EQ(Var(first, "MAINT_HREF_6"),
            "agent.info.xsi?objectid=" + ObjectId("maint") + "&amp;agentid=" + Id("m_alarm"));
  EXPECT_EQ(Var(first, "agentstatus_6"), kAbsent);
  EXPECT_EQ(Var(first, "agent_status_title_6"), kAbsent);
  // Sorted: agents in alarm fill the first cells.
  page = m_capture.Get("agent.minilist.xsi", s);
  EXPECT_EQ(Var(Row(page.variables, "l1", 0), "agentid_1"), Id("a_alarm"));
}

TEST_F(TObjectPagesAgentsTest, TypeTreeNodeStates) {
  const std::string s = m_capture.LogIn("admin", "pw");
  // A fresh session: every kind closed, no agent line.
  TPage page = m_capture.Get("agent.typelist.xsi", s);
  ASSERT_EQ(page.templateName, "agent_typelist2.xsi");
  // The two scripted classes share their short name: each is a kind of its own.
  EXPECT_EQ(Column(page.variables, "l1", "node_typename"),
            (Names{"Scripted", "Scripted", "Second", "Third"}));
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), Names(4, "1"));
  EXPECT_EQ(Column(page.variables, "l1", "node_istype"), Names(4, "1"));
  EXPECT_EQ(Var(page.variables, "is_allnodes_closed"), "1");
  EXPECT_EQ(RowCount(Row(page.variables, "l1", 0), "l2"), 0);
  EXPECT_EQ(History(s).back().first.Str(), "agent.typelist.xsi");
  EXPECT_EQ(History(s).back().second.Str(), "Agents by type");
  const Names ids = Column(page.variables, "l1", "nodeid");
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(States(s)->GetCount(), 4);

  // The kind summaries: Scripted has an active agent in alarm; the others are ok.
  EXPECT_EQ(Column(page.variables, "l1", "node_title"),
            (Names{"Status: Alarm", "Status: Alarm", "Status: Ok", "Status: Ok"}));
  EXPECT_EQ(Column(page.variables, "l1", "nodestatus"),
            (Names{"sym_off.gif", "sym_off.gif", "sym_on.gif", "sym_on.gif"}));

  static const struct {
    std::string url;
    Names hidden;  // node_hidden of the four kinds afterwards
  } kSteps[] = {
      {"agent.typelist_shownode.xsi?nodeid=" + ids[2], {"1", "1", kAbsent, "1"}},
      {"agent.typelist_hidenode.xsi?nodeid=" + ids[2], {"1", "1", "1", "1"}},
      // "True" is not "true": only the named node changes.
      {"agent.typelist_shownode.xsi?nodeid=" + ids[3] + "&all=True", {"1", "1", "1", kAbsent}},
      {"agent.typelist_shownode.xsi?nodeid=0&all=true", {kAbsent, kAbsent, kAbsent, kAbsent}},
      {"agent.typelist_hidenode.xsi?nodeid=0&all=true", {"1", "1", "1", "1"}},
      // A node never shown is stored closed, whatever was asked.
      {"agent.typelist_shownode.xsi?nodeid=4242", {"1", "1", "1", "1"}},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.url);
    const TPage moved = m_capture.Get(step.url, s);
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.location, "agent.typelist.xsi");
    page = m_capture.Get("agent.typelist.xsi", s);
    EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), step.hidden);
    const bool anyOpen = step.hidden != Names(4, "1");
    EXPECT_EQ(Var(page.variables, "is_allnodes_closed"), anyOpen ? kAbsent : "1");
  }
  uint32_t state = 9;
  ASSERT_TRUE(States(s)->GetState(4242, state, -1, 0));
  EXPECT_EQ(state, 0u);
  m_capture.Get("agent.typelist_hidenode.xsi?nodeid=4243", s);
  ASSERT_TRUE(States(s)->GetState(4243, state, -1, 0));
  EXPECT_EQ(state, 0u);

  // Without a node the command is malformed.
  EXPECT_EQ(m_capture.Get("agent.typelist_shownode.xsi", s).status, 400);
  EXPECT_EQ(m_capture.Get("agent.typelist_hidenode.xsi?all=true", s).status, 400);
}

TEST_F(TObjectPagesAgentsTest, TypeTreeLines) {
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("agent.typelist.xsi", s);
  m_capture.Get("agent.typelist_shownode.xsi?nodeid=0&all=true", s);
  const TPage page = m_capture.Get("agent.typelist.xsi", s);
  EXPECT_EQ(Var(page.variables, "is_allnodes_closed"), kAbsent);
  const TTemplateLoopRow& scripted = Row(page.variables, "l1", 0);
  EXPECT_EQ(Column(scripted, "l2", "node_agentname"),
            (Names{"a_alarm", "m_alarm", "a_fail", "l_fail", "a_off", "a_ok", "d_ok", "m_off"}));
  const TTemplateLoopRow* maint = RowWith(scripted, "l2", "node_agentname", "m_alarm");
  ASSERT_NE(maint, nullptr);
  EXPECT_EQ(Var(*maint, "node_agent_parentmaintenace"), "1");
  EXPECT_EQ(Var(*maint, "node_agentnexttest"), "Maintenance");
  EXPECT_EQ(Var(*maint, "agentstatus"), kAbsent);
  EXPECT_EQ(Var(*maint, "node_parentname"), "maint");
  const TTemplateLoopRow* dark = RowWith(scripted, "l2", "node_agentname", "d_ok");
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(Var(*dark, "agent_status_title"), "This agent&#39;s object is deactivated");
  EXPECT_EQ(Var(*dark, "STATUS_HREF"), "object.info.xsi?objectid=" + ObjectId("dark"));
  EXPECT_EQ(Var(*dark, "objectid"), ObjectId("dark"));
  EXPECT_EQ(Var(*dark, "agentid"), Id("d_ok"));
  EXPECT_EQ(Var(*dark, "ACCESS_OBJECTS_READ"), "1");
  EXPECT_EQ(Var(*dark, "node_agentalarmcount"), "0");
  EXPECT_NE(Var(*dark, "node_agentuptime"), kAbsent);
  EXPECT_NE(Var(*dark, "node_agentnexttest"), kAbsent);
}

TEST_F(TObjectPagesAgentsTest, TypeTreeSummaries) {
  // Second's only agent switched off: the whole kind is grey. Third's agent off with a stored
  // alarm: still grey; then another, active Third agent makes the worst status count.
  {
    TWriteGuard own(m_model.Agent("second")->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent("second")->SetActive(false);
  }
  const std::string s = m_capture.LogIn("admin", "pw");
  TPage page = m_capture.Get("agent.typelist.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "node_title"),
            (Names{"Status: Alarm", "Status: Alarm", "All agents of this type are deactivated",
                   "Status: Ok"}));
  EXPECT_EQ(Column(page.variables, "l1", "nodestatus"),
            (Names{"sym_off.gif", "sym_off.gif", "sym_grey.gif", "sym_on.gif"}));
  {
    TWriteGuard own(m_model.Agent("second")->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent("second")->SetStatus(3);
  }
  TRefPtr<TSecondKindPlugin> extra = MakeRef<TSecondKindPlugin>();
  extra->SetName("second_on");
  ASSERT_TRUE(
      m_model.Core().GetModel().GetObjectStore().TestObject(m_model.Object("alpha"), extra.Get()));
  page = m_capture.Get("agent.typelist.xsi", s);
  const TTemplateLoopRow* second = RowWith(page.variables, "l1", "node_typename", "Second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Var(*second, "node_title"), "Status: Alarm");
}

TEST_F(TObjectPagesAgentsTest, TypeTreeWithItsNodeStatesHeldElsewhere) {
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("agent.typelist.xsi", s);
  const TRefPtr<TNodeStateList> states = States(s);
  const int before = states->GetCount();
  ASSERT_TRUE(states->Lock());
  // Every kind open, nothing stored; the node command still answers with its redirect.
  const TPage page = m_capture.Get("agent.typelist.xsi", s);
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), Names(4, kAbsent));
  EXPECT_EQ(RowCount(Row(page.variables, "l1", 0), "l2"), 8);
  EXPECT_EQ(m_capture.Get("agent.typelist_shownode.xsi?nodeid=777", s).location,
            "agent.typelist.xsi");
  states->Unlock();
  EXPECT_EQ(states->GetCount(), before);
  uint32_t state = 0;
  EXPECT_FALSE(states->GetState(777, state, -1, 0));
}

TEST_F(TObjectPagesAgentsTest, QuickLoginViews) {
  const std::string s = m_capture.LogIn("admin", "pw");
  m_capture.Get("agent.uptimelist.xsi", s);
  const size_t history = History(s).size();
  TPage page = m_capture.Get("autologin.xsi?user=quick&key=KEY123&page=0", s);
  ASSERT_EQ(page.templateName, "agent_list.xsi");
  EXPECT_EQ(Var(page.variables, "SYS.NOLINKS"), "1");
  EXPECT_EQ(Column(page.variables, "l1", "SYS.NOLINKS"), Names(10, "1"));
  // He holds agents write, but the quick view never offers a change.
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_AGENTS"), Names(10, kAbsent));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_OBJECTS_READ"), Names(10, "1"));
  EXPECT_EQ(History(s).size(), history);
  EXPECT_EQ(History(s).back().first.Str(), "agent.uptimelist.xsi");
  EXPECT_EQ(page.body.find("href=\"agent.info"), std::string::npos);
  EXPECT_EQ(page.body.find("href=\"object.info"), std::string::npos);

  // The tree without a session: every kind open, nothing stored anywhere.
  page = m_capture.Get("autologin.xsi?user=quick&key=KEY123&page=1");
  ASSERT_EQ(page.templateName, "agent_typelist2.xsi");
  EXPECT_EQ(Var(page.variables, "SYS.NOLINKS"), "1");
  EXPECT_EQ(Column(page.variables, "l1", "SYS.NOLINKS"), Names(4, "1"));
  EXPECT_EQ(Column(page.variables, "l1", "node_hidden"), Names(4, kAbsent));
  EXPECT_EQ(Column(Row(page.variables, "l1", 0), "l2", "SYS.NOLINKS"), Names(8, "1"));
  EXPECT_EQ(m_capture.Get("autologin.xsi?user=quick&key=WRONG&page=0").status, 403);
}

TEST_F(TObjectPagesAgentsTest, UptimeList) {
  const std::string s = m_capture.LogIn("admin", "pw");
  // Nothing calculated yet.
  TPage page = m_capture.Get("agent.uptimelist.xsi", s);
  ASSERT_EQ(page.templateName, "agent_uptime_list.xsi");
  EXPECT_EQ(RowCount(page.variables, "l1"), 0);
  EXPECT_EQ(Var(page.variables, "agent_summary_uptime"), "No agent uptime statistics calculated");
  EXPECT_EQ(History(s).back().first.Str(), "agent.uptimelist.xsi");
  EXPECT_EQ(History(s).back().second.Str(), "Agent uptime list");

  const uint32_t day = 86400;
  const uint32_t from = 1700000000;
  SetUptime("a_ok", 90, 10, 1, from, from + day);
  SetUptime("d_ok", 70, 20, 10, from - 20 * day, from + 2 * day);
  SetUptime("a_alarm", 99.5f, 0.5f, 0, from - day, from);
  static const struct {
    const char* query;
    Names names;
    const char* first;  // the agent whose period the summary names
  } kCases[] = {
      {"", {"a_alarm", "a_ok", "d_ok"}, "a_alarm"},
      {"?sort=0", {"a_alarm", "a_ok", "d_ok"}, "a_alarm"},
      {"?sort=42", {"a_alarm", "a_ok", "d_ok"}, "a_alarm"},
      {"?sort=8", {"d_ok", "a_ok", "a_alarm"}, "d_ok"},
      {"?sort=9", {"d_ok", "a_ok", "a_alarm"}, "d_ok"},
      {"?sort=-1", {"a_ok", "a_alarm", "d_ok"}, "a_ok"},
  };
  const std::map<std::string, std::pair<uint32_t, uint32_t>> periods = {
      {"a_ok", {from, from + day}},
      {"d_ok", {from - 20 * day, from + 2 * day}},
      {"a_alarm", {from - day, from}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    page = m_capture.Get(std::string("agent.uptimelist.xsi") + c.query, s);
    EXPECT_EQ(Column(page.variables, "l1", "agentname"), c.names);
    const auto& [start, end] = periods.at(c.first);
    EXPECT_EQ(Var(page.variables, "agent_summary_uptime"),
              "Uptime statistics for period " + TTime(start).FormatIsoDate().Str() + " - " +
                  TTime(end).FormatIsoDate().Str());
  }
  page = m_capture.Get("agent.uptimelist.xsi", s);
  const TTemplateLoopRow& top = Row(page.variables, "l1", 0);
  EXPECT_EQ(Var(top, "agentid"), Id("a_alarm"));
  EXPECT_EQ(Var(top, "objectid"), ObjectId("alpha"));
  EXPECT_EQ(Var(top, "agent_statuptime"), "99.50");
  EXPECT_EQ(Var(top, "agent_statdowntime"), "0.50");
  EXPECT_EQ(Var(top, "agent_statunknown"), "0.00");
  EXPECT_EQ(Var(top, "logperiod"), "3");
  EXPECT_EQ(Var(top, "agentparent"), "alpha");
  EXPECT_EQ(Var(top, "ACCESS_AGENTS"), "1");
  EXPECT_EQ(Var(top, "ACCESS_OBJECTS_READ"), "1");
  EXPECT_EQ(Var(Row(page.variables, "l1", 2), "logperiod"), "4");

  // Agents write alone: admitted, every row offers the change, none the host.
  page = m_capture.Get("agent.uptimelist.xsi", m_capture.LogIn("writer", "pw"));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_AGENTS"), Names(3, "1"));
  EXPECT_EQ(Column(page.variables, "l1", "ACCESS_OBJECTS_READ"), Names(3, kAbsent));
  // Own objects only: the other group's host is left out.
  page = m_capture.Get("agent.uptimelist.xsi", m_capture.LogIn("own", "pw"));
  EXPECT_EQ(Column(page.variables, "l1", "agentname"), (Names{"a_alarm", "a_ok"}));
}

}  // namespace
}  // namespace ov
