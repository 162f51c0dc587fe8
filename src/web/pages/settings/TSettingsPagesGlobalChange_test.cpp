// The global change pages through a real web server (the page-capture helper) over the real
// core model and the real object and operator modules: the apply step's checks, each field on
// its own, the statistics modes, the rights and the own-objects limit, the due entries the
// test pass reads, the lock time-outs, the delete link and its delete, the form's headings and
// states, and a save and load into a second manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/TAgentDueTimes.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/TRecordingCoreFactory.h"
#include "web/pages/objects/TObjectModule.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/reports/TReportModule.h"
#include "web/pages/settings/TGlobalChangeForm.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kTimeoutMs = 300;
constexpr uint32_t kWrite = TOperator::kRightObjectsWrite | TOperator::kRightAgentsWrite;
constexpr uint32_t kAdminRights = 0xFFFFF & ~TOperator::kRightOwnObjects;
constexpr uint8_t kStatus = 2;
constexpr uint8_t kTestTime = 3;

// The settings module with the real object, operator and report modules behind its
// forwarders (the model's own are recording fakes), and, when asked, the objects lock held
// elsewhere while the agent part waits for it.
class TGlobalChangeModule : public TSettingsModule {
 public:
  explicit TGlobalChangeModule(TTavrixCore& core)
      : TSettingsModule(core.GetPageContext(), kTimeoutMs),
        m_core(core),
        m_objects(core.GetPageContext(), kTimeoutMs),
        m_operators(core.GetPageContext(), kTimeoutMs),
        m_reports(core.GetPageContext(), kTimeoutMs) {}
  bool GetGroupList(TNameValueList& result, TString& error) override {
    return m_operators.GetGroupList(result, 0, error);
  }
  bool GetNetworkList(TNameValueList& result, int flag, TString& error) override {
    return m_objects.GetNetworkList(result, flag, error, 0);
  }
  bool GetObjectList(TNameValueList& result, const TString& login, bool own, int sort, int further,
                     TString& error) override {
    return m_objects.GetObjectList(result, login, own, sort, error, 0, further) != 0;
  }
  bool GetAgentList(TNameValueList& result, int, int sort, const TString& login, bool own,
                    bool further, TString& error) override {
    return m_objects.GetAgentList(result, 0, login, own, sort, further, error);
  }
  bool GetObjectNamesById(const TPtrArray<uint32_t>& ids, TPropertyRecordList& names,
                          TString& error) override {
    return m_objects.GetObjectNamesById(ids, names, error);
  }
  bool GetObjectAgentList(const TPtrArray<uint32_t>& ids, TNameValueList& result,
                          TString& error) override {
    return m_objects.GetObjectAgentList(ids, result, error);
  }
  bool DeleteObjectsAndAgents(const TString& objectIds, const TString& agents, const TString& login,
                              uint32_t access, bool own, TString& error) override {
    return m_objects.DeleteObjectsAndAgents(objectIds, agents, login, access, own, error);
  }
  bool GetGraphInputList(TNameValueList& result, TString& error, int first, int second) override {
    return m_reports.GetGraphInputList(result, error, first, second);
  }
  std::atomic<bool> holdObjectsForAgents{false};

 protected:
  bool ApplyAgentChange(const TGlobalChangeForm& form, const std::vector<uint32_t>* own,
                        TString& error) override {
    if (!holdObjectsForAgents) return TSettingsModule::ApplyAgentChange(form, own, error);
    THeldLock held(m_core.GetListLocks().Get(TListLocks::kObjects));
    return TSettingsModule::ApplyAgentChange(form, own, error);
  }

 private:
  TTavrixCore& m_core;
  TObjectModule m_objects;
  TOperatorModule m_operators;
  TReportModule m_reports;
};

// A message as the page's variable holds it: escaped once on entry.
std::string Shown(const std::string& text) { return HtmlEscape(text.c_str()).Str(); }

class TGlobalChangePagesTest : public ::testing::Test {
 protected:
  TGlobalChangePagesTest() {
    m_capture.AddOperator("admin", "pw", kAdminRights);
    m_capture.AddOperator("own", "pw", kWrite | TOperator::kRightOwnObjects);
    m_capture.AddOperator("agentsonly", "pw", TOperator::kRightAgentsWrite);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    MakeFixture();
  }

  TTavrixCore& Core() { return m_model.Core(); }

  // Two groups (the own operator in the first), networks "lan" and "dmz", objects alpha
  // (lan, own group: agents a1, a2), beta (lan, other group: b1) and "<b>x" (dmz, own
  // group: x1), one action list.
  void MakeFixture() {
    m_module = std::make_unique<TGlobalChangeModule>(Core());
    m_capture.SetSettingsModule(m_module.get());
    m_model.AddOperator("admin");
    const uint32_t own = m_model.AddOperator("own");
    m_model.AddOperator("agentsonly");
    m_ownGroup = m_model.AddOperatorGroup("Own group", {own});
    m_otherGroup = m_model.AddOperatorGroup("Other group", {});
    // As after a start: the default group exists, so no repair waits for the operators.
    Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(m_ownGroup);
    m_lan = AddNetwork("lan");
    m_dmz = AddNetwork("dmz");
    m_alpha = AddObject("alpha", m_lan, m_ownGroup, {"a1", "a2"});
    m_beta = AddObject("beta", m_lan, m_otherGroup, {"b1"});
    m_x = AddObject("<b>x", m_dmz, m_ownGroup, {"x1"});
    TString error;
    EXPECT_TRUE(m_module->CreateActionList(m_list, "Night", "night shift", false, error));
    EXPECT_TRUE(Core().SaveSettings(true));
  }
  uint32_t AddNetwork(const char* name) {
    TRefPtr<TNetwork> network = MakeRef<TNetwork>();
    network->SetName(name);
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(Core().GetModel().GetObjectStore().AddNetwork(network.Get()));
    return network->GetId();
  }
  TRefPtr<TTavrixObject> AddObject(const char* name, uint32_t networkId, uint32_t groupId,
                                   std::initializer_list<const char*> agents) {
    TRefPtr<TTavrixObject> object = m_model.AddObject(name, agents);
    object->SetNetworkId(networkId);
    object->SetOperatorGroupId(groupId);
    return object;
  }
  TTavrixPlugin& Agent(const TRefPtr<TTavrixObject>& object, int index) {
    return *object->GetAgent(index);
  }
  std::string AgentChoice(const TRefPtr<TTavrixObject>& object, int index) {
    return std::to_string(object->GetId()) + ":" + std::to_string(Agent(object, index).GetId());
  }
  static std::string Id(uint32_t id) { return std::to_string(id); }

  TPageCapture::TPage Apply(const std::string& body, const std::string& session = "") {
    return m_capture.Post("settings.globalchange_apply.xsi", body,
                          session.empty() ? m_admin : session);
  }
  // What a change may touch of an object and of an agent, as texts.
  static std::map<std::string, std::string> ObjectState(const TTavrixObject& object) {
    return {{"group", Id(object.GetOperatorGroupId())},
            {"alarmlist", Id(object.GetActionListId())},
            {"restartlist", Id(object.GetRestartListId())},
            {"active", object.IsActive() ? "1" : "0"},
            {"network", Id(object.GetNetworkId())}};
  }
  // Read under the agent's lock, as the pages' threads write it.
  static std::map<std::string, std::string> AgentState(TTavrixPlugin& agent) {
    TReadGuard own(agent.GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return {{"interval", Id(agent.GetTestInterval())},
            {"generation", Id(agent.GetAlarmGeneration())},
            {"delay", Id(agent.GetAlarmDelay())},
            {"alarmlist", Id(agent.GetAlarmListId())},
            {"restartlist", Id(agent.GetRestartListId())},
            {"active", agent.IsActive() ? "1" : "0"}};
  }
  static std::map<std::string, std::string> Changed(const std::map<std::string, std::string>& a,
                                                    const std::map<std::string, std::string>& b) {
    std::map<std::string, std::string> diff;
    for (const auto& [key, value] : b) {
      if (a.at(key) != value) diff[key] = value;
    }
    return diff;
  }
  static bool Stored(TTavrixPlugin& agent, uint8_t id) {
    TReadGuard own(agent.GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return agent.FindStatisticsParameter(id)->IsStored();
  }
  static void SetStored(TTavrixPlugin& agent, uint8_t id, bool on) {
    TWriteGuard own(agent.GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    TStatisticsParameter* p = agent.FindStatisticsParameter(id);
    p->SetFlags(on ? p->GetFlags() | TStatisticsParameter::kStored
                   : p->GetFlags() & ~TStatisticsParameter::kStored);
  }
  static int AgentCount(TTavrixObject& object) {
    TReadGuard own(object.GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return object.GetAgentCount();
  }
  static uint32_t Interval(TTavrixPlugin& agent) {
    return static_cast<uint32_t>(std::stoul(AgentState(agent).at("interval")));
  }

  TModelTestCore m_model;
  TPageCapture m_capture;
  std::unique_ptr<TGlobalChangeModule> m_module;
  std::string m_admin;
  uint32_t m_ownGroup = 0;
  uint32_t m_otherGroup = 0;
  uint32_t m_lan = 0;
  uint32_t m_dmz = 0;
  uint32_t m_list = 0;
  TRefPtr<TTavrixObject> m_alpha;
  TRefPtr<TTavrixObject> m_beta;
  TRefPtr<TTavrixObject> m_x;
};

TEST_F(TGlobalChangePagesTest, ChecksBeforeAnythingChanges) {
  const std::string objects = "lstObjects=" + Id(m_alpha->GetId()) + "&";
  static const struct {
    const char* fields;
    const char* message;  // "" : the check passes
  } kCases[] = {
      {"txtUpdateInterval=9", "Minimum test interval is 10 seconds"},
      {"txtUpdateInterval=123456", "Invalid test interval entered"},
      {"txtUpdateInterval=1a", "Invalid test interval entered"},
      {"txtUpdateInterval=+10+", ""},
      {"txtAlarmGeneration=0", "Invalid alarm generation entered"},
      {"txtAlarmGeneration=1000", "Invalid alarm generation entered"},
      {"txtAlarmGeneration=1", ""},
      {"txtAlarmDelay=29", "Minimum alarm delay is 30 seconds"},
      {"txtAlarmDelay=123456", "Invalid alarm delay entered"},
      {"txtAlarmDelay=30", ""},
      // The last failing check shows; a minimum only while none failed before.
      {"txtUpdateInterval=5&txtAlarmGeneration=x", "Invalid alarm generation entered"},
      {"txtUpdateInterval=x&txtAlarmDelay=5", "Invalid test interval entered"},
      {"chkDeleteObjects=1&lstOperatorGroup=1", "Delete options can't be used with other changes"},
      {"chkDeleteAgents=1&txtUpdateInterval=9", "Delete options can't be used with other changes"},
      {"chkDeleteAgents=1&lstStatStorage=2", "Delete options can't be used with other changes"},
      {"chkDeleteObjects=1&lstActivateAgent=3", "Delete options can't be used with other changes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const auto before = AgentState(Agent(m_alpha, 0));
    const TPageCapture::TPage page =
        Apply(objects + "lstAgents=" + AgentChoice(m_alpha, 0) + "&" + c.fields);
    if (*c.message == '\0') {
      EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
      continue;
    }
    EXPECT_EQ(page.templateName, "settings_globalchange.xsi");
    EXPECT_EQ(page.Variable("error"), "1");
    EXPECT_EQ(page.Variable("settings_error"), Shown(c.message));
    EXPECT_EQ(AgentState(Agent(m_alpha, 0)), before);
  }
  // No other change: a delete box leads to the confirmation (a statistics mode alone, or a
  // first statistics id of 0, is no change).
  for (const char* fields : {"chkDeleteObjects=1&lstStatMode=2",
                             "chkDeleteAgents=1&lstStatStorage=0&lstStatStorage=2"}) {
    SCOPED_TRACE(fields);
    EXPECT_EQ(Apply(objects + fields).templateName, "settings_globalchange_confirmdelete.xsi");
  }
}

TEST_F(TGlobalChangePagesTest, ARefusedFormKeepsItsChoices) {
  const std::string network = Id(m_dmz);
  const TPageCapture::TPage page =
      Apply("lstObjects=" + Id(m_beta->GetId()) + "&lstAgents=" + AgentChoice(m_x, 0) +
            "&lstNetworks=" + network +
            "&lstStatStorage=3&lstStatMode=2&lstOperatorGroup=" + Id(m_otherGroup) +
            "&lstAgentAlarmAction=" + Id(m_list) + "&chkDeleteAgents=1&txtUpdateInterval=%3Cb%3E");
  EXPECT_EQ(page.Variable("settings_error"),
            Shown("Delete options can't be used with other changes"));
  const auto selected = [&](const char* loop, const char* id, const char* mark) {
    std::vector<std::string> chosen;
    const std::vector<std::string> ids = page.LoopValues(loop, id);
    const std::vector<std::string> marks = page.LoopValues(loop, mark);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (marks[i] == "selected") chosen.push_back(ids[i]);
    }
    return chosen;
  };
  EXPECT_EQ(selected("lObjects", "objectid", "object_selected"),
            std::vector<std::string>{Id(m_beta->GetId())});
  EXPECT_EQ(selected("lAgents", "agentid", "agent_selected"),
            std::vector<std::string>{AgentChoice(m_x, 0)});
  EXPECT_EQ(selected("lNetworks", "networkid", "network_selected"),
            std::vector<std::string>{network});
  EXPECT_EQ(selected("lStat", "inputid", "input_selected"), std::vector<std::string>{"3"});
  EXPECT_EQ(selected("lOperatorGroup", "groupid", "group_sel"),
            std::vector<std::string>{Id(m_otherGroup)});
  EXPECT_EQ(selected("lAgentAlarmAction", "agentalarmactionid", "agentalarmaction_sel"),
            std::vector<std::string>{Id(m_list)});
  EXPECT_TRUE(selected("lAlarmAction", "alarmactionid", "alarmaction_sel").empty());
  EXPECT_EQ(page.Variable("statmode_disable"), "selected");
  EXPECT_FALSE(page.Has("statmode_enable"));
  EXPECT_EQ(page.Variable("deleteagents_sel"), "checked");
  EXPECT_FALSE(page.Has("deleteobjects_sel"));
  EXPECT_EQ(page.Variable("testinterval"), "&lt;b&gt;");
}

TEST_F(TGlobalChangePagesTest, EachFieldOnItsOwn) {
  const std::string choose =
      "lstObjects=" + Id(m_alpha->GetId()) + "&lstAgents=" + AgentChoice(m_alpha, 0) + "&";
  const std::string list = Id(m_list);
  const std::string other = Id(m_otherGroup);
  const std::string dmz = Id(m_dmz);
  struct TCase {
    std::string fields;
    std::map<std::string, std::string> object;  // what changes on alpha
    std::map<std::string, std::string> agent;   // what changes on a1
  };
  const std::vector<TCase> cases = {
      {"lstOperatorGroup=" + other, {{"group", other}}, {}},
      {"lstAlarmAction=" + list, {{"alarmlist", list}}, {}},
      {"lstRestartAction=" + list, {{"restartlist", list}}, {}},
      {"lstActivateObject=2", {{"active", "0"}}, {}},
      {"lstActivateObject=1", {{"active", "1"}}, {}},
      {"lstNetworks=" + dmz, {{"network", dmz}}, {}},
      {"txtUpdateInterval=+300", {}, {{"interval", "300"}}},
      {"txtAlarmGeneration=4", {}, {{"generation", "4"}}},
      {"txtAlarmDelay=660", {}, {{"delay", "660"}}},
      {"lstAgentAlarmAction=" + list, {}, {{"alarmlist", list}}},
      {"lstAgentRestartAction=" + list, {}, {{"restartlist", list}}},
      {"lstActivateAgent=2", {}, {{"active", "0"}}},
      {"lstActivateAgent=1", {}, {{"active", "1"}}},
      // The values that leave a property as it is.
      {"lstActivateObject=3&lstActivateAgent=3&lstOperatorGroup=0&lstNetworks=0"
       "&lstAlarmAction=0&lstRestartAction=0&lstAgentAlarmAction=0&lstAgentRestartAction=0"
       "&txtUpdateInterval=&txtAlarmGeneration=+&txtAlarmDelay=",
       {},
       {}},
      // Ids that name no record are skipped for their field.
      {"lstOperatorGroup=987654&lstAlarmAction=987654&lstNetworks=987654"
       "&lstAgentAlarmAction=987654",
       {},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fields);
    const auto objectBefore = ObjectState(*m_alpha);
    const auto agentBefore = AgentState(Agent(m_alpha, 0));
    const auto othersBefore = AgentState(Agent(m_alpha, 1));
    const TPageCapture::TPage page = Apply(choose + c.fields);
    EXPECT_EQ(page.status, 302) << page.message;
    EXPECT_EQ(page.location, "object.list.xsi");
    EXPECT_EQ(Changed(objectBefore, ObjectState(*m_alpha)), c.object);
    EXPECT_EQ(Changed(agentBefore, AgentState(Agent(m_alpha, 0))), c.agent);
    EXPECT_EQ(AgentState(Agent(m_alpha, 1)), othersBefore);
    EXPECT_TRUE(Core().AreSettingsChanged());
    EXPECT_TRUE(Core().SaveSettings(true));
  }
  // A network deleted since the form was shown: the object stays where it is.
  {
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(Core().GetModel().GetObjectStore().DeleteNetwork(m_lan));
  }
  const uint32_t before = m_beta->GetNetworkId();
  EXPECT_EQ(Apply("lstObjects=" + Id(m_beta->GetId()) + "&lstNetworks=" + Id(m_lan)).status, 302);
  EXPECT_EQ(m_beta->GetNetworkId(), before);
}

TEST_F(TGlobalChangePagesTest, StatisticsModes) {
  TTavrixPlugin& a1 = Agent(m_alpha, 0);
  TTavrixPlugin& a2 = Agent(m_alpha, 1);
  const std::string agents =
      "lstAgents=" + AgentChoice(m_alpha, 0) + "&lstAgents=" + AgentChoice(m_alpha, 1);
  static const struct {
    const char* mode;  // "" : no lstStatMode (store)
    bool statusBefore, testTimeBefore;
    bool statusAfter, testTimeAfter;
  } kCases[] = {
      {"", false, false, true, true},
      {"&lstStatMode=1", false, true, true, true},
      {"&lstStatMode=2", true, true, false, false},
      {"&lstStatMode=3", true, false, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    for (TTavrixPlugin* agent : {&a1, &a2}) {
      SetStored(*agent, kStatus, c.statusBefore);
      SetStored(*agent, kTestTime, c.testTimeBefore);
    }
    EXPECT_EQ(Apply(agents + "&lstStatStorage=2&lstStatStorage=3" + c.mode).status, 302);
    for (TTavrixPlugin* agent : {&a1, &a2}) {
      EXPECT_EQ(Stored(*agent, kStatus), c.statusAfter);
      EXPECT_EQ(Stored(*agent, kTestTime), c.testTimeAfter);
    }
  }
  // The status series stays stored while a stored parameter needs it.
  {
    TWriteGuard own(a1.GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    a1.AddStatisticsParameter(TRecordingCoreFactory::kValueParameter,
                              TStatisticsParameter::kNeedsStatus, 0);
  }
  SetStored(a1, TRecordingCoreFactory::kValueParameter, true);
  SetStored(a1, kStatus, true);
  EXPECT_EQ(
      Apply("lstAgents=" + AgentChoice(m_alpha, 0) + "&lstStatStorage=2&lstStatMode=2").status,
      302);
  EXPECT_TRUE(Stored(a1, kStatus));
  EXPECT_TRUE(Stored(a1, TRecordingCoreFactory::kValueParameter));
}

TEST_F(TGlobalChangePagesTest, ChoicesThatChooseNothing) {
  const auto before = AgentState(Agent(m_alpha, 0));
  const std::string a1 = Id(Agent(m_alpha, 0).GetId());
  const TPageCapture::TPage page =
      Apply("lstAgents=0:0&lstAgents=" + Id(m_alpha->GetId()) + ":0&lstAgents=" + a1 +
            "&lstAgents=0:" + a1 + "&txtUpdateInterval=500");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(AgentState(Agent(m_alpha, 0)), before);
  // No choice at all still marks the settings and goes to the object list.
  ASSERT_TRUE(Core().SaveSettings(true));
  ASSERT_FALSE(Core().AreSettingsChanged());
  const TPageCapture::TPage none = Apply("lstOperatorGroup=0");
  EXPECT_EQ(none.status, 302);
  EXPECT_EQ(none.location, "object.list.xsi");
  EXPECT_TRUE(Core().AreSettingsChanged());
}

TEST_F(TGlobalChangePagesTest, TheDueEntryFollowsIntervalAndActivation) {
  TTavrixPlugin& a1 = Agent(m_alpha, 0);
  TTavrixPlugin& a2 = Agent(m_alpha, 1);
  for (TTavrixPlugin* agent : {&a1, &a2}) {
    TWriteGuard own(agent->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    agent->SetTestInterval(60);
    agent->SetLastTestTime(1000);
  }
  TAgentDueTimes& times = *Core().GetAgentDueTimes();
  const auto dueAt = [&](int64_t now) {
    std::vector<TAgentDueTimes::TDue> due;
    times.CollectDue(now, due);
    return static_cast<int>(due.size());
  };
  ASSERT_EQ(dueAt(1100), 2);
  EXPECT_EQ(Apply("lstAgents=" + AgentChoice(m_alpha, 0) + "&txtUpdateInterval=300").status, 302);
  EXPECT_EQ(Apply("lstAgents=" + AgentChoice(m_alpha, 1) + "&lstActivateAgent=2").status, 302);
  // Neither is due any more without another write: a1 only after its new interval.
  EXPECT_EQ(dueAt(1100), 0);
  EXPECT_EQ(dueAt(1400), 1);
}

TEST_F(TGlobalChangePagesTest, RightsAndOwnObjects) {
  // Agents write only: object choices still count for the delete check, but no object
  // changes.
  const std::string agentsOnly = m_capture.LogIn("agentsonly", "pw");
  const std::string alpha = "lstObjects=" + Id(m_alpha->GetId());
  EXPECT_EQ(
      Apply(alpha + "&lstOperatorGroup=" + Id(m_otherGroup) + "&chkDeleteObjects=1", agentsOnly)
          .Variable("settings_error"),
      Shown("Delete options can't be used with other changes"));
  EXPECT_EQ(
      Apply(alpha + "&lstOperatorGroup=" + Id(m_otherGroup) + "&lstActivateObject=2", agentsOnly)
          .status,
      302);
  EXPECT_EQ(m_alpha->GetOperatorGroupId(), m_ownGroup);
  EXPECT_TRUE(m_alpha->IsActive());
  // The own-objects operator: his objects in the same request change, the other group's not.
  const std::string own = m_capture.LogIn("own", "pw");
  EXPECT_EQ(Apply(alpha + "&lstObjects=" + Id(m_beta->GetId()) + "&lstActivateObject=2" +
                      "&lstAgents=" + AgentChoice(m_alpha, 0) +
                      "&lstAgents=" + AgentChoice(m_beta, 0) + "&txtUpdateInterval=777",
                  own)
                .status,
            302);
  EXPECT_FALSE(m_alpha->IsActive());
  EXPECT_TRUE(m_beta->IsActive());
  EXPECT_EQ(Interval(Agent(m_alpha, 0)), 777u);
  EXPECT_NE(Interval(Agent(m_beta, 0)), 777u);
  // His form lists only his objects and their agents.
  const TPageCapture::TPage form = m_capture.Get("settings.globalchange.xsi", own);
  const std::vector<std::string> names = form.LoopValues("lObjects", "objectname");
  EXPECT_EQ(std::count(names.begin(), names.end(), "beta"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "alpha"), 1);
  // His delete removes nothing of the other group.
  const TPageCapture::TPage deleted = m_capture.Get(
      "settings.globalchange_del.xsi?oid=" + Id(m_beta->GetId()) + "," + Id(m_x->GetId()) +
          "&aid=" + Id(m_beta->GetId()) + "_" + Id(Agent(m_beta, 0).GetId()) + "," +
          Id(m_alpha->GetId()) + "_" + Id(Agent(m_alpha, 1).GetId()),
      own);
  EXPECT_EQ(deleted.location, "object.list.xsi");
  TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_NE(Core().GetModel().GetObjectStore().FindObject(m_beta->GetId()), nullptr);
  EXPECT_EQ(Core().GetModel().GetObjectStore().FindObject(m_x->GetId()), nullptr);
  EXPECT_EQ(AgentCount(*m_beta), 1);
  EXPECT_EQ(AgentCount(*m_alpha), 1);
}

TEST_F(TGlobalChangePagesTest, TheDeleteLinkCarriesNumbersOnly) {
  const std::string a = Id(m_alpha->GetId());
  const std::string b = Id(m_beta->GetId());
  const std::string a1 = Id(Agent(m_alpha, 0).GetId());
  const std::string b1 = Id(Agent(m_beta, 0).GetId());
  const TPageCapture::TPage page =
      Apply("lstObjects=" + a + "&lstObjects=0&lstObjects=7%26oid%3D9&lstObjects=+" + b +
            "+&lstAgents=0:0&lstAgents=" + a + ":" + a1 + "&lstAgents=+" + b + "+:+" + b1 +
            "+&lstAgents=1:2%26aid%3D3_4&lstAgents=5&chkDeleteObjects=1&chkDeleteAgents=1");
  ASSERT_EQ(page.templateName, "settings_globalchange_confirmdelete.xsi");
  const std::string link = "settings.globalchange_del.xsi?oid=" + a + "," + b + "&aid=" + a + "_" +
                           a1 + "," + b + "_" + b1;
  EXPECT_EQ(page.Variable("nexturl"), Shown(link));
  EXPECT_EQ(page.LoopValues("lObjects", "object_name"),
            (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(page.LoopValues("lAgents", "agent_name"),
            (std::vector<std::string>{"alpha - a1", "beta - b1"}));
  // The link removes them; without one of its parameters it is refused.
  EXPECT_EQ(m_capture.Get("settings.globalchange_del.xsi?oid=" + a, m_admin).status, 400);
  const TPageCapture::TPage deleted = m_capture.Get(link, m_admin);
  EXPECT_EQ(deleted.location, "object.list.xsi");
  TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
  ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(Core().GetModel().GetObjectStore().FindObject(m_alpha->GetId()), nullptr);
  EXPECT_EQ(Core().GetModel().GetObjectStore().FindObject(m_beta->GetId()), nullptr);
  EXPECT_NE(Core().GetModel().GetObjectStore().FindObject(m_x->GetId()), nullptr);
}

TEST_F(TGlobalChangePagesTest, AgentPartTimeOutKeepsTheObjectChangeMarked) {
  m_module->holdObjectsForAgents = true;
  const TPageCapture::TPage page =
      Apply("lstObjects=" + Id(m_alpha->GetId()) +
            "&lstActivateObject=2&lstAgents=" + AgentChoice(m_alpha, 0) + "&txtUpdateInterval=900");
  EXPECT_EQ(page.message, kListsLockedText);
  EXPECT_FALSE(m_alpha->IsActive());
  EXPECT_NE(Interval(Agent(m_alpha, 0)), 900u);
  EXPECT_TRUE(Core().AreSettingsChanged());
}

TEST_F(TGlobalChangePagesTest, ASaveDoesNotStallTheObjectPart) {
  TListLocks::TSet& locks = Core().GetListLocks();
  ASSERT_TRUE(Core().SaveSettings(false));
  std::atomic<bool> applied{false};
  std::atomic<bool> saved{false};
  std::thread change;
  std::thread save;
  {
    // Both wait for the groups: the change for writing, the save (holding the operators)
    // for reading. Once it is free neither may wait for a lock the other holds.
    THeldLock groups(locks.Get(TListLocks::kOperatorGroups));
    change = std::thread([&] {
      TNameValueList form;
      form.AddPair("lstObjects", TString(Id(m_alpha->GetId())));
      form.AddPair("lstActivateObject", "2");
      TString error;
      applied = m_module->ApplyGlobalChange(form, true, false, "admin", false, error);
    });
    save = std::thread([&] { saved = Core().SaveSettings(true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  change.join();
  save.join();
  EXPECT_TRUE(applied.load());
  EXPECT_TRUE(saved.load());
  EXPECT_FALSE(m_alpha->IsActive());
}

TEST_F(TGlobalChangePagesTest, TheFormShowsHeadingsStatesAndEscapedNames) {
  {
    TTavrixPlugin& b1 = Agent(m_beta, 0);
    TWriteGuard own(b1.GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    b1.SetStatus(3);
    TTavrixPlugin& a2 = Agent(m_alpha, 1);
    TWriteGuard own2(a2.GetLock());
    ASSERT_TRUE(own2.Lock(TTavrixCore::kLockTimeoutMs));
    a2.SetStatus(2);
    a2.SetActive(false);
  }
  {
    TTavrixPlugin& a1 = Agent(m_alpha, 0);
    TWriteGuard own(a1.GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    a1.SetStatus(2);
  }
  const TPageCapture::TPage page = m_capture.Get("settings.globalchange.xsi", m_admin);
  ASSERT_EQ(page.templateName, "settings_globalchange.xsi") << page.message;
  EXPECT_EQ(page.Variable("ACCESS_OBJECT_WRITE"), "1");
  EXPECT_EQ(page.Variable("ACCESS_AGENT_WRITE"), "1");
  EXPECT_EQ(page.Variable("statmode_enable"), "selected");
  const std::string a = Id(m_alpha->GetId());
  const std::string b = Id(m_beta->GetId());
  const std::string x = Id(m_x->GetId());
  EXPECT_EQ(page.LoopValues("lObjects", "objectname"),
            (std::vector<std::string>{"### lan ###", "alpha", "beta", "", "### dmz ###",
                                      "&lt;b&gt;x", ""}));
  EXPECT_EQ(page.LoopValues("lObjects", "objectid"),
            (std::vector<std::string>{"0", a, b, "0", "0", x, "0"}));
  EXPECT_EQ(
      page.LoopValues("lAgents", "agentname"),
      (std::vector<std::string>{"### &lt;b&gt;x ###", "x1 [Ok]", "", "### alpha ###", "a1 [Failed]",
                                "a2 [Deactivated]", "", "### beta ###", "b1 [Alarm]"}));
  EXPECT_EQ(page.LoopValues("lAgents", "agentid")[0], "0:0");
  EXPECT_EQ(page.LoopValues("lAgents", "agentid")[1], AgentChoice(m_x, 0));
  // The statistics catalogue's types, each once.
  const std::vector<std::string> inputs = page.LoopValues("lStat", "inputid");
  EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "2"), 1);
  EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "3"), 1);
  EXPECT_EQ(page.LoopValues("lAlarmAction", "alarmaction_name"),
            (std::vector<std::string>{"Night"}));
  // Agents write only: the form still lists everything, without the object part's mark.
  const std::string agentsOnly = m_capture.LogIn("agentsonly", "pw");
  const TPageCapture::TPage limited = m_capture.Get("settings.globalchange.xsi", agentsOnly);
  EXPECT_FALSE(limited.Has("ACCESS_OBJECT_WRITE"));
  EXPECT_EQ(limited.Variable("ACCESS_AGENT_WRITE"), "1");
  EXPECT_EQ(limited.LoopValues("lObjects", "objectname").size(), 7u);
  // The page as the browser gets it: the name escaped once.
  EXPECT_NE(page.body.find("&lt;b&gt;x"), std::string::npos);
  EXPECT_EQ(page.body.find("<b>x"), std::string::npos);
}

TEST_F(TGlobalChangePagesTest, ValuesSurviveASaveAndALoad) {
  EXPECT_EQ(Apply("lstObjects=" + Id(m_alpha->GetId()) + "&lstRestartAction=" + Id(m_list) +
                  "&lstAlarmAction=" + Id(m_list) + "&lstNetworks=" + Id(m_dmz) +
                  "&lstAgents=" + AgentChoice(m_alpha, 0) +
                  "&txtUpdateInterval=420&txtAlarmGeneration=5&txtAlarmDelay=90"
                  "&lstAgentAlarmAction=" +
                  Id(m_list) + "&lstStatStorage=3")
                .status,
            302);
  const auto objectBefore = ObjectState(*m_alpha);
  const auto agentBefore = AgentState(Agent(m_alpha, 0));
  const uint32_t alphaId = m_alpha->GetId();
  const uint32_t a1Id = Agent(m_alpha, 0).GetId();
  ASSERT_TRUE(Core().SaveSettings(true));
  m_capture.SetSettingsModule(nullptr);
  m_module.reset();
  m_alpha.Reset();
  m_beta.Reset();
  m_x.Reset();
  m_model.MakeCore();
  ASSERT_TRUE(Core().Start());
  TRefPtr<TTavrixObject> alpha;
  {
    TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    alpha = TRefPtr<TTavrixObject>(Core().GetModel().GetObjectStore().FindObject(alphaId));
  }
  ASSERT_TRUE(alpha);
  EXPECT_EQ(ObjectState(*alpha), objectBefore);
  TRefPtr<TTavrixPlugin> a1 = alpha->FindAgent(a1Id);
  ASSERT_TRUE(a1);
  EXPECT_EQ(AgentState(*a1), agentBefore);
  EXPECT_TRUE(Stored(*a1, kTestTime));
}

}  // namespace
}  // namespace ov
