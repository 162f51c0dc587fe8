// The pages of one agent through a real server (TPageCapture) on a page base whose data
// operations answer from the test's own tables: the information page's variables and chart
// files, test now, activate and graph dump, the add-agents page, and both steps of the alarm
// acknowledgement; and the change list of an agent on a real manager, as rendered.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/TAgentLogEntry.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;
using TPage = TPageCapture::TPage;

constexpr const char* kAbsent = "<absent>";
constexpr const char* kNoView = "You do not have sufficient access to view this page";
constexpr const char* kNoAction = "You do not have sufficient access to perform this action";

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

// The agent's values as the module hands them over, before a case changes some.
std::map<std::string, std::string> AgentValues() {
  return {{"name", "web <1>"},        {"updateinterval", "60"},   {"errorlog", "e<"},
          {"alarmcount", "2"},        {"type", "HTTP"},           {"icon", "sym_http.gif"},
          {"alarmgen", "3"},          {"alarmdelay", "300"},      {"testcompleted", "17"},
          {"status", "1"},            {"active", "1"},            {"alarmlist", "7"},
          {"restartlist", "8"},       {"directalarm", "0"},       {"hasfailed", "0"},
          {"nextupdate", "12:00:00"}, {"parentactive", "1"},      {"parentname", "host & co"},
          {"objectmaintenance", "0"}, {"networkactive", "1"},     {"networkid", "4"},
          {"laststatus_s", "Ok <b>"}, {"uptime", "1d 2h"},        {"uptimestat_valid", "0"},
          {"uptimestat_uptime_percent", "0"},  {"uptimestat_downtime_percent", "0"},
          {"uptimestat_unknown_percent", "0"}, {"uptimestat_uptime_period", "0"},
          {"uptimestat_downtime_period", "0"}, {"uptimestat_unknown_period", "0"}};
}

// The page base with data operations from tables; what the pages asked is recorded.
class TStubPages : public TObjectPages {
 public:
  std::map<std::string, std::string> values = AgentValues();
  std::string agentError;
  std::string actionError;
  // Chart n: its bytes ("" a chart that was not drawn); records in step with the drawn ones.
  std::vector<std::string> images = {"png0", "", "png2", "png3"};
  std::vector<std::map<std::string, std::string>> records = {
      {{"graph_description", "Test time"}, {"graph_area", "<area shape=\"rect\">"},
       {"graph_min", "1"}, {"graph_max", "9"}, {"graph_recordtype", "1"}},
      {{"graph_description", "Status"}, {"graph_min", "1"}, {"graph_max", "3"},
       {"graph_recordtype", "2"}},
  };
  Names kinds = {"TScriptedTestPlugin", "T&x\r\nPlugin"};

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_calls;
  }

  int GetAgent(uint32_t objectId, uint32_t agentId, TNameValueList& result,
               TString& error) override {
    Record("GetAgent " + std::to_string(objectId) + " " + std::to_string(agentId));
    if (!agentError.empty()) {
      error = TString(agentError);
      return 1;
    }
    TPropertyRecord record;
    for (const auto& [name, value] : values) record.AddValue(TString(name), TString(value));
    result.GetRecords().AddTail(record);
    return 0;
  }
  bool GetActionList(uint32_t listId, TNameValueList& result, TString&) override {
    if (listId != 7) return false;
    result.AddPair("name", "Alarms <7>");
    return true;
  }
  bool GetAgentGraphs(uint32_t, uint32_t, TPtrArray<std::vector<uint8_t>>& out,
                      TPtrArray<uint32_t>& sizes, TNameValueList& list, TString&) override {
    for (const std::string& image : images) {
      out.Add(std::vector<uint8_t>(image.begin(), image.end()));
      sizes.Add(static_cast<uint32_t>(image.size()));
    }
    for (const auto& values : records) {
      TPropertyRecord record;
      for (const auto& [name, value] : values) record.AddValue(TString(name), TString(value));
      list.GetRecords().AddTail(record);
    }
    return true;
  }
  bool TestAgentNow(uint32_t objectId, uint32_t agentId, TString& error) override {
    return Act("TestAgentNow", objectId, agentId, error);
  }
  bool ActivateAgent(uint32_t objectId, uint32_t agentId, TString& error) override {
    return Act("ActivateAgent", objectId, agentId, error);
  }
  bool GetAgentTypeList(TNameValueList& result, int mode, TString&) override {
    for (const std::string& kind : kinds) {
      TPropertyRecord record;
      record.AddValue("classname", TString(kind));
      result.GetRecords().AddTail(record);
    }
    return mode == 0;
  }
  bool AddAgents(uint32_t objectId, uint32_t& last, const TPtrArray<TString>& classNames,
                 TString& error) override {
    std::string call = "AddAgents " + std::to_string(objectId);
    for (const TString& name : classNames) call += " " + name.Str();
    Record(call);
    last = 99;
    error = TString(actionError);
    return actionError.empty();
  }
  bool AcknowledgeAlarm(uint32_t objectId, uint32_t agentId, const TString& message,
                        const TString& operatorLogin, uint32_t channels,
                        TString& error) override {
    Record("AcknowledgeAlarm " + std::to_string(objectId) + " " + std::to_string(agentId) +
           " [" + message.Str() + "] " + operatorLogin.Str() + " " + std::to_string(channels));
    error = TString(actionError);
    return actionError.empty();
  }
  void GetAlarmAcknowledgeInfo(uint32_t, uint32_t agentId, const TString& operatorLogin,
                               TString& message) override {
    if (agentId == 2) message = TString("Operator: " + operatorLogin.Str() + " <ack>");
  }

 private:
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_calls.push_back(call);
  }
  bool Act(const std::string& name, uint32_t objectId, uint32_t agentId, TString& error) {
    Record(name + " " + std::to_string(objectId) + " " + std::to_string(agentId));
    error = TString(actionError);
    return actionError.empty();
  }
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

class TObjectPagesAgentInfoTest : public ::testing::Test {
 protected:
  TObjectPagesAgentInfoTest() {
    m_capture.SetObjectModule(&m_pages);
    m_capture.AddOperator("jsmith", "pw", 0x800 | 0x1000 | 0x20 | 0x4);
    m_capture.AddOperator("reader", "pw", 0x800);
    m_capture.AddOperator("writer", "pw", 0x1000);
    m_capture.AddOperator("nobody", "pw", 0x20);
    m_capture.AddOperator("a/b", "pw", 0x800);
    m_capture.AddOperator("..", "pw", 0x800);
  }
  TPage Info(const std::string& login, const std::string& query = "objectid=1&agentid=2") {
    return m_capture.Get("agent.info.xsi?" + query, m_capture.LogIn(login, "pw"));
  }

  TStubPages m_pages;
  TPageCapture m_capture;
};

TEST_F(TObjectPagesAgentInfoTest, ChangeListStopsAtTheFirstEmptyTime) {
  static const struct {
    const char* name;
    std::map<std::string, std::string> values;
    Names times, texts, images;
  } kCases[] = {
      {"two changes",
       {{"errortime_0", "t0"}, {"errormsg_0", "down <now>\r\nmore"}, {"errorstatus_0", "2"},
        {"errortime_1", "t1"}, {"errormsg_1", "up\nagain"}, {"errorstatus_1", "1"}},
       {"t0", "t1"}, {"down &lt;now&gt;", "up"}, {"sym_off.gif", "sym_on.gif"}},
      {"first time empty", {{"errortime_1", "t1"}, {"errormsg_1", "x"}}, {}, {}, {}},
      {"status 3 and 0 without image",
       {{"errortime_0", "t0"}, {"errorstatus_0", "3"}, {"errortime_1", "t1"},
        {"errorstatus_1", "0"}},
       {"t0", "t1"}, {"", ""}, {kAbsent, kAbsent}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_pages.values = AgentValues();
    for (const auto& [name, value] : c.values) m_pages.values[name] = value;
    const TPage page = Info("jsmith");
    ASSERT_EQ(page.templateName, "agent_info.xsi");
    EXPECT_EQ(Column(page.variables, "lChange", "statchange_time"), c.times);
    EXPECT_EQ(Column(page.variables, "lChange", "statchange_text"), c.texts);
    EXPECT_EQ(Column(page.variables, "lChange", "statchange_image"), c.images);
  }
}

// The change list of an agent whose changes the manager itself recorded (into alarm, then
// back to failed), as the browser gets it: each row shows its status icon and word.
TEST(TObjectPagesAgentInfoCoreTest, ChangesTheManagerRecordedShowTheirStatus) {
  TObjectTestModel model;
  TObjectModule module(model.Core().GetPageContext(), 100);
  TPageCapture capture;
  capture.SetObjectModule(&module);
  // An operator the manager knows too: "own", of the group of host alpha.
  capture.AddOperator("own", "pw", 0xFFFFFFFF);
  TTavrixPlugin* agent = model.Agent("a_ok");
  {
    TWriteGuard own(agent->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    agent->AppendErrorLogEntry(
        new TAgentLogEntry(agent->GetName(), "Connection refused", 1700000200, 0));
    agent->SetStatus(3);
    agent->RecordStatusChange(1);
    agent->SetStatus(2);
    agent->RecordStatusChange(3);
  }
  const TPage page = capture.Get("agent.info.xsi?objectid=" +
                                     std::to_string(model.Object("alpha")->GetId()) +
                                     "&agentid=" + std::to_string(agent->GetId()),
                                 capture.LogIn("own", "pw"));
  ASSERT_EQ(page.status, 200);
  ASSERT_EQ(page.templateName, "agent_info.xsi") << page.message;
  const size_t table = page.body.find("id=\"changes\"");
  ASSERT_NE(table, std::string::npos);
  const std::string changes = page.body.substr(table, page.body.find("</table>", table) - table);
  // Newest first.
  static const struct {
    const char* icon;
    const char* word;
    const char* text;
  } kRows[] = {{"sym_on.gif", "Ok", "Agent ok"}, {"sym_off.gif", "Alarm", "Connection refused"}};
  size_t from = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    const std::string cells = std::string("<img src=\"/img/") + row.icon +
                              "\" width=\"16\" height=\"16\" alt=\"\">" + row.word +
                              "</span></td>\n  <td>" + row.text + "</td>";
    const size_t at = changes.find(cells, from);
    ASSERT_NE(at, std::string::npos) << changes;
    from = at + cells.size();
  }
}

TEST_F(TObjectPagesAgentInfoTest, StateVariables) {
  static const struct {
    const char* name;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> expected;  // kAbsent: not there
  } kCases[] = {
      {"ok and escaped",
       {},
       {{"agentname", "web &lt;1&gt;"}, {"objectname", "host &amp; co"},
        {"current_status", "Ok &lt;b&gt;"}, {"errorlog", "e&lt;"}, {"agentstatus", "sym_on.gif"},
        {"nextcheck", "12:00:00"}, {"ISALARMSTATE", kAbsent}, {"activate_title", "Deactivate"},
        {"alarmactionlist", "Alarms &lt;7&gt;"}, {"restartactionlist", "8"},
        {"actionlist_id", "7"}, {"agent_parentmaintenace", kAbsent},
        {"ACCESS_AGENTS_WRITE", "1"}, {"ACCESS_OBJECTS_READ", "1"},
        {"ACCESS_ACTIONLIST_WRITE", "1"}, {"IS_SYSADMIN", kAbsent}}},
      {"maintenance",
       {{"objectmaintenance", "1"}, {"status", "3"}},
       {{"agent_parentmaintenace", "1"}, {"nextcheck", "Maintenance"},
        {"STATUS_HREF", kAbsent}, {"agentstatus_title", kAbsent}, {"agentstatus", kAbsent},
        {"ISALARMSTATE", "1"}}},
      {"deactivated in alarm",
       {{"active", "0"}, {"status", "3"}},
       {{"ISALARMSTATE", "1"}, {"agentstatus", "sym_grey.gif"},
        {"agentstatus_title", "This agent is deactivated"}, {"activate_title", "Activate"}}},
      {"no restart list",
       {{"restartlist", "0"}, {"directalarm", "1"}},
       {{"restartactionlist", ""}, {"restartlist_id", "0"}, {"DIRECT_ALARM", "1"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_pages.values = AgentValues();
    for (const auto& [name, value] : c.values) m_pages.values[name] = value;
    const TPage page = Info("jsmith");
    ASSERT_EQ(page.templateName, "agent_info.xsi");
    for (const auto& [name, value] : c.expected) {
      EXPECT_EQ(Var(page.variables, name.c_str()), value) << name;
    }
  }
}

TEST_F(TObjectPagesAgentInfoTest, ChartRowsAndFiles) {
  const std::string session = m_capture.LogIn("jsmith", "pw");
  const TPage page = m_capture.Get("agent.info.xsi?objectid=1&agentid=2", session);
  ASSERT_EQ(page.templateName, "agent_info.xsi");
  EXPECT_EQ(Column(page.variables, "lStat", "graphid"), (Names{"0", "2", "3"}));
  EXPECT_EQ(Column(page.variables, "lStat", "graphFilename"),
            (Names{"/usr/jsmith/graph0.png", "/usr/jsmith/graph2.png", "/usr/jsmith/graph3.png"}));
  EXPECT_EQ(Column(page.variables, "lStat", "mapName"),
            (Names{"graphmap0", "graphmap2", "graphmap3"}));
  // The record list moves on with the drawn charts only; the third has none.
  EXPECT_EQ(Column(page.variables, "lStat", "graphHeader"), (Names{"Test time", "Status", ""}));
  EXPECT_EQ(Column(page.variables, "lStat", "graphMinVal"), (Names{"1", kAbsent, ""}));
  EXPECT_EQ(Column(page.variables, "lStat", "graphMaxVal"), (Names{"9", kAbsent, ""}));
  EXPECT_EQ(Column(page.variables, "lStat", "mapArea"),
            (Names{"<area shape=\"rect\">", "", ""}));
  EXPECT_EQ(Column(page.variables, "lStat", "agentid"), (Names{"2", "2", "2"}));

  const TPage file = m_capture.Get("usr/jsmith/graph3.png", session);
  EXPECT_EQ(file.status, 200);
  EXPECT_NE(file.body.find("png3"), std::string::npos);
  EXPECT_EQ(m_capture.Get("usr/jsmith/graph1.png", session).status, 404);
  EXPECT_EQ(m_capture.Get("usr/jsmith/graph3.png", m_capture.LogIn("reader", "pw")).status, 404);

  // Names that are no plain folder name get neither files nor rows.
  for (const char* login : {"a/b", ".."}) {
    SCOPED_TRACE(login);
    const TPage unsafe = Info(login);
    ASSERT_EQ(unsafe.templateName, "agent_info.xsi");
    EXPECT_FALSE(unsafe.Has("lStat"));
  }
  EXPECT_EQ(m_capture.Get("usr/a/b/graph0.png", session).status, 404);
}

TEST_F(TObjectPagesAgentInfoTest, RefusalsAndMissingValues) {
  EXPECT_EQ(Info("jsmith", "objectid=1").status, 400);
  EXPECT_EQ(Info("jsmith", "agentid=1").status, 400);
  const TPage refused = Info("nobody");
  EXPECT_EQ(refused.message, kNoView);
  EXPECT_EQ(refused.lastUrl, "index.xsi");
  EXPECT_EQ(Info("writer").templateName, "agent_info.xsi");
  m_pages.values.erase("uptime");
  EXPECT_EQ(Info("jsmith").status, 404);
  m_pages.agentError = "Agent has been deleted";
  const TPage deleted = Info("jsmith");
  EXPECT_EQ(deleted.message, "Agent has been deleted");
  EXPECT_EQ(deleted.lastUrl, "object.list.xsi");
}

TEST_F(TObjectPagesAgentInfoTest, TestNowActivateAndDump) {
  static const struct {
    const char* login;
    const char* url;
    const char* error;  // the data operation's answer
    int status;
    const char* location;
    const char* message;
    const char* lastUrl;
  } kCases[] = {
      {"writer", "agent.testnow.xsi?objectid=1&agentid=2", "", 302,
       "agent.info.xsi?objectid=1&agentid=2", "", ""},
      {"reader", "agent.testnow.xsi?objectid=1&agentid=2", "", 200, "", kNoView, "index.xsi"},
      {"writer", "agent.testnow.xsi?objectid=1&agentid=2", "Agent has been deleted", 200, "",
       "Agent has been deleted", "index.xsi"},
      {"writer", "agent.activate.xsi?objectid=1&agentid=2", "", 302,
       "agent.info.xsi?objectid=1&agentid=2", "", ""},
      {"reader", "agent.activate.xsi?objectid=1&agentid=2", "", 200, "", kNoAction, "index.xsi"},
      {"writer", "agent.activate.xsi?objectid=5&agentid=6", "Object has been deleted", 200, "",
       "Object has been deleted", "agent.info.xsi?objectid=5&amp;agentid=6"},
      {"writer", "agent.activate.xsi?objectid=1", "", 400, "", "", ""},
      {"nobody", "agent.dumpgraph.xsi?agentid=2&graphid=1", "", 302, "index.xsi", "", ""},
      {"nobody", "agent.dumpgraph.xsi?agentid=2", "", 400, "", "", ""},
      {"", "agent.dumpgraph.xsi?agentid=2&graphid=1", "", 302, "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.url);
    m_pages.actionError = c.error;
    const std::string session = *c.login != '\0' ? m_capture.LogIn(c.login, "pw") : "";
    const TPage page = m_capture.Get(c.url, session);
    EXPECT_EQ(page.status, c.status);
    if (*c.location != '\0') {
      EXPECT_EQ(page.location, c.location);
    }
    EXPECT_EQ(page.message, c.message);
    EXPECT_EQ(page.lastUrl, c.lastUrl);
  }
}

TEST_F(TObjectPagesAgentInfoTest, AddAgentsByTheNumberOfKinds) {
  static const struct {
    const char* name;
    const char* body;
    const char* location;  // "" the message page
    const char* message;
    const char* call;      // the AddAgents call, "" none
  } kCases[] = {
      {"none", "objectid=3", "object.info.xsi?objectid=3", "", ""},
      {"one", "objectid=3&chkAgent=TScriptedTestPlugin",
       "agent.edit.xsi?objectid=3&lstAgentType=TScriptedTestPlugin"
       "&lasturl=object.info.xsi?objectid=3",
       "", ""},
      {"one with & and CR LF", "objectid=3&chkAgent=T%26x%0D%0APlugin",
       "agent.edit.xsi?objectid=3&lstAgentType=T%26x%0D%0APlugin"
       "&lasturl=object.info.xsi?objectid=3",
       "", ""},
      {"one unknown", "objectid=3&chkAgent=TNo%0D%0ALocation:%20x", "", "Invalid plugin classname",
       ""},
      {"two", "objectid=3&chkAgent=B&chkAgent=A&chkAgent=B", "object.info.xsi?objectid=3", "",
       "AddAgents 3 B A B"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t before = m_pages.Calls().size();
    const TPage page =
        m_capture.Post("agent.addagents.xsi", c.body, m_capture.LogIn("writer", "pw"));
    if (*c.location != '\0') {
      EXPECT_EQ(page.status, 302);
      EXPECT_EQ(page.location, c.location);
    } else {
      EXPECT_EQ(page.message, c.message);
    }
    const std::vector<std::string> calls = m_pages.Calls();
    if (*c.call != '\0') {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back(), c.call);
    } else {
      EXPECT_EQ(calls.size(), before);
    }
  }
  EXPECT_EQ(m_capture.Post("agent.addagents.xsi", "objectid=3&chkAgent=A&chkAgent=B",
                           m_capture.LogIn("reader", "pw"))
                .message,
            kNoView);
  m_pages.actionError = "Object has been deleted";
  const TPage failed = m_capture.Post("agent.addagents.xsi", "objectid=3&chkAgent=A&chkAgent=B",
                                      m_capture.LogIn("writer", "pw"));
  EXPECT_EQ(failed.message, "Object has been deleted");
  EXPECT_EQ(failed.lastUrl, "index.xsi");
}

TEST_F(TObjectPagesAgentInfoTest, AcknowledgeFormAndStore) {
  const std::string writer = m_capture.LogIn("writer", "pw");
  const TPage form = m_capture.Get(
      "agent.ack.xsi?objectid=1&agentid=2&nexturl=%3Cx%3E&lasturl=agent.list.xsi", writer);
  ASSERT_EQ(form.templateName, "agent_alarm_ack.xsi");
  EXPECT_EQ(form.Variable("nexturl"), "&lt;x&gt;");
  EXPECT_EQ(form.Variable("lasturl"), "agent.list.xsi");
  EXPECT_EQ(form.Variable("defaultmessage"), "Operator: writer &lt;ack&gt;");
  const TPage gone = m_capture.Get("agent.ack.xsi?objectid=1&agentid=3", writer);
  ASSERT_EQ(gone.templateName, "agent_alarm_ack.xsi");
  EXPECT_EQ(gone.Variable("defaultmessage"), "");
  EXPECT_FALSE(gone.Has("nexturl"));
  EXPECT_EQ(m_capture.Get("agent.ack.xsi?objectid=1&agentid=2", m_capture.LogIn("reader", "pw"))
                .message,
            kNoView);

  static const struct {
    const char* body;
    const char* call;
  } kCases[] = {
      {"objectid=1&agentid=2&txtMessage=+seen+&chkMail=on&chkPagegate=on",
       "AcknowledgeAlarm 1 2 [seen] writer 5"},
      {"objectid=1&agentid=2&txtMessage=+++", "AcknowledgeAlarm 1 2 [] writer 0"},
      {"objectid=1&agentid=2&chkSMS=1", "AcknowledgeAlarm 1 2 [] writer 2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const TPage page = m_capture.Post("agent.alarm_ack.xsi", c.body, writer);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "agent.info.xsi?objectid=1&agentid=2");
    EXPECT_EQ(m_pages.Calls().back(), c.call);
  }
  const size_t before = m_pages.Calls().size();
  const TPage cancelled =
      m_capture.Post("agent.alarm_ack.xsi", "objectid=4&agentid=5&btnCancel=x", writer);
  EXPECT_EQ(cancelled.location, "agent.info.xsi?objectid=4&agentid=5");
  EXPECT_EQ(m_capture.Post("agent.alarm_ack.xsi", "objectid=4", writer).status, 400);
  EXPECT_EQ(m_pages.Calls().size(), before);
  m_pages.actionError = "Object has been deleted";
  const TPage failed = m_capture.Post("agent.alarm_ack.xsi", "objectid=4&agentid=5", writer);
  EXPECT_EQ(failed.message, "Object has been deleted");
  EXPECT_EQ(failed.lastUrl, "index.xsi");
}

}  // namespace
}  // namespace ov
