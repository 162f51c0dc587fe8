// The object module's agent operations on real managers: the kinds to choose from, the
// values of stored and new agents, the checks and the store of a posted form, bulk creation,
// switching off with its gap marker, removal with everything that named the agent, and the
// alarm acknowledgement with its notices (recorded jobs) and its default message.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"
#include "testing/TAlarmRoadFixture.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTestTimeoutMs = 100;

// A complete agent form as the agent page posts it.
TPropertyRecord AgentForm(const char* name) {
  static const char* const kFields[][2] = {
      {"txtUpdateInterval", "60"}, {"txtAlarmGeneration", "3"}, {"txtAlarmDelay", "300"},
      {"txtUsername", ""},         {"txtPassword", "******"},   {"chkActive", "1"},
      {"lstActionLists", "0"},     {"lstRestartLists", "0"},    {"txtAlarmMessage", ""},
      {"txtRestartMessage", ""},   {"txtAlarmSubject", ""},     {"txtRestartSubject", ""}};
  TPropertyRecord form;
  form.AddValue("txtAgentName", name);
  for (const auto& field : kFields) form.AddValue(field[0], field[1]);
  return form;
}

class TObjectModuleAgentsTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }
  uint32_t ObjectId(const char* name) { return m_model.Object(name)->GetId(); }
  // The names and class names of the object's agents, in list order.
  Names Agents(const char* object) {
    Names names;
    TTavrixObject* host = m_model.Object(object);
    TReadGuard own(host->GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    for (int a = 0; a < host->GetAgentCount(); ++a) {
      names.push_back(host->GetAgent(a)->GetClassName());
    }
    return names;
  }
  TRefPtr<TTavrixPlugin> AgentById(const char* object, uint32_t id) {
    TTavrixObject* host = m_model.Object(object);
    TReadGuard own(host->GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return host->FindAgent(id);
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleAgentsTest, KindListInRegistrationOrder) {
  static const struct {
    int mode;
    Names classes;
  } kCases[] = {
      {0, {"TScriptedTestPlugin", "TScriptedLocalPlugin", "TSecondKindPlugin", "TThirdKindPlugin"}},
      {1, {"TScriptedTestPlugin", "TSecondKindPlugin", "TThirdKindPlugin"}},
      {7, {"TScriptedTestPlugin", "TScriptedLocalPlugin", "TSecondKindPlugin", "TThirdKindPlugin"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    TNameValueList result;
    TString error;
    ASSERT_TRUE(m_module.GetAgentTypeList(result, c.mode, error));
    EXPECT_EQ(TObjectTestModel::Column(result, "classname"), c.classes);
    EXPECT_EQ(TObjectTestModel::Column(result, "shortname")[0], "Scripted");
    EXPECT_EQ(TObjectTestModel::Column(result, "icon")[0], "sym_test.gif");
    EXPECT_TRUE(error.IsEmpty());
  }
}

TEST_F(TObjectModuleAgentsTest, UnknownClassTexts) {
  const uint32_t alpha = ObjectId("alpha");
  const TPropertyRecord form = AgentForm("x");
  const Names before = Agents("alpha");
  TString error;
  EXPECT_FALSE(m_module.ParseNewAgentCommonProperties(alpha, "TNoSuchPlugin", form, error));
  EXPECT_EQ(error.Str(), "Invalid plugin classname");
  error = "";
  EXPECT_FALSE(m_module.ParseNewAgentProperties(alpha, "tscriptedtestplugin", form, error));
  EXPECT_EQ(error.Str(), "Invalid plugin classname");
  TNameValueList values;
  error = "";
  EXPECT_EQ(m_module.GetNewAgentProperties(alpha, "TNoSuchPlugin", values, error), 1);
  EXPECT_EQ(error.Str(), "Failed to create object");
  error = "";
  EXPECT_EQ(m_module.GetNewAgentStatisticsFields(alpha, "TNoSuchPlugin", nullptr, error), 1);
  EXPECT_EQ(error.Str(), "Failed to create object");
  error = "";
  EXPECT_EQ(m_module.CreateAgent(alpha, -1, "TNoSuchPlugin", form, error), 0);
  EXPECT_EQ(Agents("alpha"), before);
}

TEST_F(TObjectModuleAgentsTest, ChecksAndStores) {
  const uint32_t alpha = ObjectId("alpha");
  TString error;
  EXPECT_TRUE(m_module.ParseNewAgentCommonProperties(alpha, "TSecondKindPlugin",
                                                     AgentForm("new"), error))
      << error.Str();
  EXPECT_FALSE(m_module.ParseAgentCommonProperties(alpha, m_model.AgentId("a_ok"),
                                                   AgentForm("   "), error));
  EXPECT_FALSE(error.IsEmpty());
  error = "";
  EXPECT_FALSE(m_module.ParseAgentCommonProperties(alpha, 999999, AgentForm("x"), error));
  EXPECT_EQ(error.Str(), "Agent has been deleted");
  EXPECT_FALSE(m_module.ParseAgentProperties(999999, 1, AgentForm("x"), error));
  EXPECT_EQ(error.Str(), "Object has been deleted");

  // A new agent: stored with the form's values, and the settings are marked.
  const int32_t id = m_module.CreateAgent(alpha, -1, "TSecondKindPlugin", AgentForm("fresh"),
                                          error);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(Core().AreSettingsChanged());
  TRefPtr<TTavrixPlugin> fresh = AgentById("alpha", static_cast<uint32_t>(id));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetName().Str(), "fresh");
  EXPECT_EQ(Agents("alpha").back(), "TSecondKindPlugin");

  // A stored agent takes the form; one being edited stays as it is.
  const uint32_t ok = m_model.AgentId("a_ok");
  EXPECT_EQ(m_module.CreateAgent(alpha, static_cast<int32_t>(ok), "", AgentForm("renamed"),
                                 error),
            static_cast<int32_t>(ok));
  EXPECT_EQ(m_model.Agent("a_ok")->GetName().Str(), "renamed");
  m_model.Agent("a_fail")->SetEditLocked(true);
  EXPECT_EQ(m_module.CreateAgent(alpha, static_cast<int32_t>(m_model.AgentId("a_fail")), "",
                                 AgentForm("changed"), error),
            0);
  EXPECT_EQ(m_model.Agent("a_fail")->GetName().Str(), "a_fail");

  // The agent busy with a test: the form waits for it and then gives up, changing nothing.
  THeldLock held(m_model.Agent("a_alarm")->GetLock());
  EXPECT_EQ(m_module.CreateAgent(alpha, static_cast<int32_t>(m_model.AgentId("a_alarm")), "",
                                 AgentForm("late"), error),
            -1);
  EXPECT_EQ(m_model.Agent("a_alarm")->GetName().Str(), "a_alarm");
}

TEST_F(TObjectModuleAgentsTest, FormStoresAndTestCopiesDoNotOverlap) {
  // A test thread copies its agent under the agent's own lock while forms are stored into it;
  // the thread sanitizer run sees every store under the same lock.
  const uint32_t alpha = ObjectId("alpha");
  TTavrixPlugin* agent = m_model.Agent("a_ok");
  const int32_t id = static_cast<int32_t>(agent->GetId());
  std::atomic<bool> done{false};
  std::thread tests([&] {
    while (!done) {
      TRefPtr<TTavrixPlugin> copy = MakeRef<TScriptedTestPlugin>();
      TReadGuard own(agent->GetLock());
      if (own.Lock(TTavrixCore::kLockTimeoutMs)) copy->CopyFrom(*agent);
    }
  });
  TString error;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(m_module.CreateAgent(alpha, id, "", AgentForm(i % 2 == 0 ? "even" : "odd"), error),
              id);
  }
  done = true;
  tests.join();
  EXPECT_EQ(agent->GetName().Str(), "odd");
}

TEST_F(TObjectModuleAgentsTest, AddAgentsInRegistrationOrderSwitchedOff) {
  static const struct {
    const char* name;
    std::vector<const char*> classes;
    Names added;
  } kCases[] = {
      {"two kinds", {"TThirdKindPlugin", "TSecondKindPlugin"},
       {"TSecondKindPlugin", "TThirdKindPlugin"}},
      {"one kind twice", {"TThirdKindPlugin", "TThirdKindPlugin"},
       {"TThirdKindPlugin", "TThirdKindPlugin"}},
      {"unknown kinds", {"TNoSuchPlugin", "TObject"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const size_t before = Agents("dark").size();
    TPtrArray<TString> classes;
    for (const char* name : c.classes) classes.Add(TString(name));
    uint32_t last = 4242;
    TString error;
    ASSERT_TRUE(m_module.AddAgents(ObjectId("dark"), last, classes, error));
    const Names now = Agents("dark");
    ASSERT_EQ(now.size(), before + c.added.size());
    EXPECT_EQ(Names(now.begin() + static_cast<long>(before), now.end()), c.added);
    if (c.added.empty()) {
      EXPECT_EQ(last, 4242u);
      continue;
    }
    TTavrixObject* dark = m_model.Object("dark");
    EXPECT_EQ(last, dark->GetAgent(dark->GetAgentCount() - 1)->GetId());
    for (size_t i = before; i < now.size(); ++i) {
      EXPECT_FALSE(dark->GetAgent(static_cast<int>(i))->IsActive());
    }
  }
  TPtrArray<TString> classes;
  classes.Add(TString("TSecondKindPlugin"));
  uint32_t last = 0;
  TString error;
  EXPECT_FALSE(m_module.AddAgents(999999, last, classes, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

TEST_F(TObjectModuleAgentsTest, SwitchOffLeavesAGapMarker) {
  TCallRecorder& recorder = m_model.Model().Recorder();
  const std::string marker =
      " " + std::to_string(static_cast<int>(TStatisticsParameter::kNoValue));
  auto gaps = [&] {
    int count = 0;
    const std::string prefix = "series " + std::to_string(m_model.AgentId("a_ok")) + "/";
    for (const std::string& call : recorder.GetCallsStartingWith(prefix)) {
      if (call.size() > marker.size() &&
          call.compare(call.size() - marker.size(), marker.size(), marker) == 0) {
        ++count;
      }
    }
    return count;
  };
  const uint32_t alpha = ObjectId("alpha");
  const uint32_t id = m_model.AgentId("a_ok");
  TString error;
  recorder.Clear();
  ASSERT_TRUE(m_module.ActivateAgent(alpha, id, error));
  EXPECT_FALSE(m_model.Agent("a_ok")->IsActive());
  EXPECT_GT(gaps(), 0);
  recorder.Clear();
  ASSERT_TRUE(m_module.ActivateAgent(alpha, id, error));
  EXPECT_TRUE(m_model.Agent("a_ok")->IsActive());
  EXPECT_EQ(gaps(), 0);

  EXPECT_FALSE(m_module.ActivateAgent(alpha, 999999, error));
  EXPECT_EQ(error.Str(), "Plugin has been deleted");
  EXPECT_FALSE(m_module.ActivateAgent(999999, id, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

TEST_F(TObjectModuleAgentsTest, MaintenanceFlagOfStoredAndNewAgents) {
  static const struct {
    const char* object;
    const char* agent;  // null: a new agent
    const char* maintenance;
  } kCases[] = {
      {"maint", "m_alarm", "1"},
      {"maint", nullptr, "0"},
      {"alpha", "a_ok", "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agent != nullptr ? c.agent : "new");
    TNameValueList result;
    TString error;
    const int answer =
        c.agent != nullptr
            ? m_module.GetAgent(ObjectId(c.object), m_model.AgentId(c.agent), result, error)
            : m_module.GetNewAgentProperties(ObjectId(c.object), "TScriptedTestPlugin", result,
                                             error);
    ASSERT_EQ(answer, 0) << error.Str();
    ASSERT_EQ(result.GetRecords().GetCount(), 1);
    EXPECT_EQ(TObjectTestModel::Value(result.GetRecords().GetAt(0), "objectmaintenance"),
              c.maintenance);
  }
  TNameValueList result;
  TString error;
  EXPECT_EQ(m_module.GetAgent(ObjectId("alpha"), 999999, result, error), 1);
  EXPECT_EQ(error.Str(), "Agent has been deleted");
  THeldLock held(m_model.Object("alpha")->GetLock());
  EXPECT_EQ(m_module.GetAgent(ObjectId("alpha"), m_model.AgentId("a_ok"), result, error), 1);
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
}

TEST_F(TObjectModuleAgentsTest, DeleteLeavesNoTrace) {
  const uint32_t alpha = ObjectId("alpha");
  const uint32_t id = m_model.AgentId("a_ok");
  TRefPtr<TReport> report = MakeRef<TReport>();
  report->SetName("r");
  TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
  TRefPtr<TReportInput> input = MakeRef<TReportInput>();
  input->SetObjectId(alpha);
  input->SetAgentId(id);
  graph->AddInput(input);
  report->AddItem(graph);
  {
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(Core().GetModel().GetReportStore().AddReport(report, true));
  }
  TNameValueList tree;
  tree.AddPair("lstTree", "0");
  tree.AddPair("objectid", static_cast<int>(alpha));
  tree.AddPair("lstAgents", static_cast<int>(id));
  tree.AddPair("txtTreeName", "t");
  TString error;
  ASSERT_TRUE(m_module.CreateDependencyTree(tree, 0, error)) << error.Str();

  ASSERT_TRUE(m_module.DeleteAgent(alpha, id, error));
  EXPECT_FALSE(AgentById("alpha", id));
  {
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_FALSE(Core().GetModel().GetDependencyTreeStore().FindDependencyTreeOfAgent(id));
  }
  EXPECT_EQ(graph->GetInputCount(), 0);
  EXPECT_FALSE(m_module.DeleteAgent(999999, id, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

// The acknowledgement on the alarm road's model: host1 with agent1, operators in a group.
class TObjectModuleAcknowledgeTest : public TAlarmRoadFixture {
 protected:
  TObjectModuleAcknowledgeTest() {
    m_alice = AddOperator("alice", "a@x", "111", "pg-a");
    m_bob = AddOperator("bob", "b@x", "222", "pg-b");
    m_group = AddGroup("ops", {m_alice, m_bob});
    m_object->SetOperatorGroupId(m_group);
  }
  // Brings agent1 into alarm with an escalated level.
  void Alarm() {
    AddList({{1, TAlarmAction::kWindowsCommand, "p1"}});
    Outcome(TTavrixPlugin::kStatusAlarm);
    Outcome(TTavrixPlugin::kStatusAlarm);
    Outcome(TTavrixPlugin::kStatusAlarm);
    m_recorder.Clear();
  }

  uint32_t m_alice = 0, m_bob = 0, m_group = 0;
  TObjectModule m_module{m_core->GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleAcknowledgeTest, AgentOffAndOkWithItsNotices) {
  static const struct {
    uint32_t channels;
    std::vector<std::string> jobs;  // after the log line
  } kCases[] = {
      {0, {}},
      {5,
       {"opmail GROUP to [bob: b@x] | OVT - Acknowledge alarm - host1 - agent1 | mine",
        "pagegate GROUP  to [bob: pg-b] | mine"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.channels);
    ResetModel();
    m_alice = AddOperator("alice", "a@x", "111", "pg-a");
    m_bob = AddOperator("bob", "b@x", "222", "pg-b");
    m_group = AddGroup("ops", {m_alice, m_bob});
    m_object->SetOperatorGroupId(m_group);
    TObjectModule module(m_core->GetPageContext(), kTestTimeoutMs);
    Alarm();
    ASSERT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusAlarm);
    ASSERT_GT(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
    TString error;
    ASSERT_TRUE(module.AcknowledgeAlarm(m_object->GetId(), m_agent->GetId(), "mine", "alice",
                                        c.channels, error))
        << error.Str();
    EXPECT_FALSE(m_agent->IsActive());
    EXPECT_EQ(m_agent->GetStatus(), TTavrixPlugin::kStatusOk);
    EXPECT_EQ(m_agent->GetFailures(), 0u);
    EXPECT_EQ(m_agent->GetAlarmCount(), 0u);
    EXPECT_EQ(m_agent->GetAlarmState().GetAlarmLevel(), 1u);
    EXPECT_TRUE(m_core->AreSettingsChanged());
    std::vector<std::string> expected = {"log " + std::to_string(m_group) +
                                         ": Alarm for agent agent1 acknowledged by user alice"};
    for (std::string job : c.jobs) {
      job.replace(job.find("GROUP"), 5, std::to_string(m_group));
      expected.push_back(job);
    }
    EXPECT_EQ(Jobs(), expected);
  }
}

TEST_F(TObjectModuleAcknowledgeTest, RefusalsAndTheDefaultMessage) {
  TString error;
  EXPECT_FALSE(m_module.AcknowledgeAlarm(999999, m_agent->GetId(), "", "alice", 1, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
  EXPECT_FALSE(m_module.AcknowledgeAlarm(m_object->GetId(), 999999, "", "alice", 1, error));
  EXPECT_EQ(error.Str(), "Agent has been deleted");

  TString message;
  m_module.GetAlarmAcknowledgeInfo(m_object->GetId(), m_agent->GetId(), "alice", message);
  EXPECT_EQ(message.Str(),
            "Operator: alice has acknowledged alarm for Agent: agent1 on Object: host1 "
            "(10.0.0.5)\n\n");
  TString untouched;
  m_module.GetAlarmAcknowledgeInfo(m_object->GetId(), 999999, "alice", untouched);
  EXPECT_TRUE(untouched.IsEmpty());
  m_module.GetAlarmAcknowledgeInfo(999999, m_agent->GetId(), "alice", untouched);
  EXPECT_TRUE(untouched.IsEmpty());
}

}  // namespace
}  // namespace ov
