// The object module's remaining operations on real managers: the newest log texts with the
// own-groups filter, mass delete of objects and agents (and what names them afterwards), a
// dependency tree made from a host's agents with every refusal leaving the model as it was,
// test now on a fake clock, an agent's charts through the recording renderer, the system
// switches and the autoscan cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "core/IStatisticsCollection.h"
#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TLogFanOut.h"
#include "core/TModel.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixObject.h"
#include "core/TTestRoad.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TObjectTestModel.h"
#include "testing/TRecordingGraphRenderer.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTestTimeoutMs = 100;

std::string Text(const TPtrArray<TString>& list, int i) { return list[i].Str(); }

bool AgentExists(TTavrixCore& core, uint32_t agentId) {
  TReadGuard objects(core.GetModel().GetObjectStore().GetLock());
  EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  return static_cast<bool>(core.GetModel().GetObjectStore().FindPlugin(agentId));
}

void SetRights(TTavrixCore& core, const char* login, uint32_t rights) {
  TWriteGuard operators(core.GetModel().GetOperatorStore().GetOperatorLock());
  ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
  core.GetModel().GetOperatorStore().FindOperatorByName(login)->SetRights(rights);
}

TEST(TObjectModuleLogTextTest, NewestFirstWithinTheMaximumAndTheGroupFilter) {
  TModelTestCore model;
  TTavrixCore& core = model.Core();
  const uint32_t admin = model.AddOperator("admin");
  const uint32_t own = model.AddOperator("own");
  SetRights(core, "admin", 0x20);
  SetRights(core, "own", 0x20 | 0x80);
  const uint32_t ownGroup = model.AddOperatorGroup("mine", {own});
  const uint32_t otherGroup = model.AddOperatorGroup("theirs", {admin});
  const uint32_t groups[] = {ownGroup, otherGroup, ownGroup, otherGroup};
  for (int i = 0; i < 4; ++i) {
    TLogFanOut::TAgentSource source;
    source.networkName = "net";
    source.objectName = "host";
    source.agentName = "a1";
    source.operatorGroupId = static_cast<int32_t>(groups[i]);
    core.GetSystemLog().LogAgentMessage(source, TString::Formatted("m%d", i + 1));
  }
  TObjectModule module(core.GetPageContext(), kTestTimeoutMs);
  static const struct {
    const char* login;
    int maximum;
    Names messages;
  } kCases[] = {
      {"admin", 10, {"m4", "m3", "m2", "m1"}},
      {"admin", 2, {"m4", "m3"}},
      {"admin", 0, {}},
      {"own", 10, {"m3", "m1"}},
      {"nobody", 10, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login + std::to_string(c.maximum));
    // The lists are appended to: an item already there stays first.
    TPtrArray<TString> times, sources, messages;
    TPtrArray<int32_t> groupIds;
    times.Add(TString("before"));
    sources.Add(TString("before"));
    messages.Add(TString("before"));
    groupIds.Add(-1);
    module.GetLogEntryText(times, sources, messages, groupIds, c.login, c.maximum, 2);
    ASSERT_EQ(messages.GetCount(), static_cast<int>(c.messages.size()) + 1);
    ASSERT_EQ(times.GetCount(), messages.GetCount());
    ASSERT_EQ(sources.GetCount(), messages.GetCount());
    ASSERT_EQ(groupIds.GetCount(), messages.GetCount());
    EXPECT_EQ(Text(messages, 0), "before");
    for (size_t i = 0; i < c.messages.size(); ++i) {
      const int at = static_cast<int>(i) + 1;
      EXPECT_EQ(Text(messages, at), c.messages[i]);
      EXPECT_EQ(Text(sources, at), "net - host - a1");
      EXPECT_TRUE(std::regex_match(Text(times, at),
                                   std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
          << Text(times, at);
      const int number = c.messages[i][1] - '0';
      EXPECT_EQ(groupIds[at], static_cast<int32_t>(groups[number - 1]));
    }
  }
}

TEST(TObjectModuleLogTextTest, SystemMessageHasASourceOfSeparatorsOnly) {
  TModelTestCore model;
  model.AddOperator("admin");
  model.Core().LogSystemMessage("system text", 0);
  TObjectModule module(model.Core().GetPageContext(), kTestTimeoutMs);
  TPtrArray<TString> times, sources, messages;
  TPtrArray<int32_t> groupIds;
  module.GetLogEntryText(times, sources, messages, groupIds, "admin", 1, 1);
  ASSERT_EQ(messages.GetCount(), 1);
  EXPECT_EQ(Text(messages, 0), "system text");
  EXPECT_EQ(Text(sources, 0), " -  - ");
}

class TObjectModuleOperationsTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }
  std::string Id(const char* object) { return std::to_string(m_model.Object(object)->GetId()); }
  std::string AgentItem(const char* object, const char* agent) {
    return Id(object) + "_" + std::to_string(m_model.AgentId(agent));
  }
  // The hosts still in the model and the agents still on them, in list order.
  Names Objects() {
    Names names;
    TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    for (int i = 0; i < Core().GetModel().GetObjectStore().GetObjectCount(); ++i) {
      names.push_back(Core().GetModel().GetObjectStore().GetObject(i)->GetName().Str());
    }
    return names;
  }
  bool HasAgent(const char* object, const char* agent) {
    TReadGuard own(m_model.Object(object)->GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return static_cast<bool>(m_model.Object(object)->FindAgent(m_model.AgentId(agent)));
  }
  bool InTree(const char* agent) {
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    return static_cast<bool>(Core().GetModel().GetDependencyTreeStore().FindDependencyTreeOfAgent(
        m_model.AgentId(agent)));
  }
  bool Flagged(const char* agent) {
    TReadGuard own(m_model.Agent(agent)->GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    return m_model.Agent(agent)->IsInDependencyTree();
  }
  int TreeCount() {
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    return Core().GetModel().GetDependencyTreeStore().GetDependencyTreeCount();
  }
  bool InReport(uint32_t agentId) {
    TReadGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    for (int r = 0; r < Core().GetModel().GetReportStore().GetReportCount(); ++r) {
      const TRefPtr<TReport> report = Core().GetModel().GetReportStore().GetReport(r);
      for (int i = 0; i < report->GetItemCount(); ++i) {
        const auto* graph = dynamic_cast<const TReportGraph*>(report->GetItem(i).Get());
        if (graph == nullptr) continue;
        for (int n = 0; n < graph->GetInputCount(); ++n) {
          if (graph->GetInput(n)->GetAgentId() == agentId) return true;
        }
      }
    }
    return false;
  }
  // A report graph and a tree that both name the agent.
  void Reference(const char* object, const char* agent) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("r");
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetObjectId(m_model.Object(object)->GetId());
    input->SetAgentId(m_model.AgentId(agent));
    graph->AddInput(input);
    report->AddItem(graph);
    {
      TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
      ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
      ASSERT_TRUE(Core().GetModel().GetReportStore().AddReport(report, true));
    }
    TString error;
    ASSERT_TRUE(m_module.CreateDependencyTree(Form("0", Id(object), m_model.AgentId(agent), "t",
                                                   {}),
                                              0, error))
        << error.Str();
  }
  static TNameValueList Form(const std::string& tree, const std::string& object, uint32_t root,
                             const char* name, std::initializer_list<uint32_t> children) {
    TNameValueList form;
    form.AddPair("lstTree", TString(tree));
    form.AddPair("objectid", TString(object));
    form.AddPair("lstAgents", static_cast<int>(root));
    if (name != nullptr) form.AddPair("txtTreeName", name);
    for (uint32_t child : children) form.AddPair("lstChilds", static_cast<int>(child));
    return form;
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST(TObjectModuleDeleteTest, ObjectAndAgentListsAsATable) {
  static const struct {
    const char* name;
    const char* objects;  // "alpha,x,dark": names become ids, other items stay as they are
    const char* agents;   // "alpha_a_ok": object and agent names become ids; "alpha_0" as is
    uint32_t access;
    const char* login;  // own objects only when not null ("own": group A)
    Names remaining;
    Names agentsGone;
    Names agentsKept;
  } kCases[] = {
      {"middle item no number", "alpha,x,dark", "", 0x40, nullptr, {"maint", "lost"}, {}, {}},
      {"trailing comma", "alpha,", "", 0x40, nullptr, {"maint", "dark", "lost"}, {}, {}},
      {"items without underscore and agent part 0", "", "alpha_a_ok,dark,maint_0,maint_m_off",
       0x1000, nullptr, {"alpha", "maint", "dark", "lost"}, {"a_ok", "m_off"}, {"d_ok"}},
      {"agent of an object not listed", "", "alpha_d_ok", 0x1000, nullptr,
       {"alpha", "maint", "dark", "lost"}, {}, {"d_ok"}},
      {"agents right only", "alpha", "alpha_a_fail", 0x1000, nullptr,
       {"alpha", "maint", "dark", "lost"}, {"a_fail"}, {"a_ok"}},
      {"objects right only", "lost", "alpha_a_fail", 0x40, nullptr, {"alpha", "maint", "dark"},
       {}, {"a_fail"}},
      {"own objects only", "alpha,dark", "dark_d_ok,maint_m_alarm", 0x40 | 0x1000, "own",
       {"maint", "dark", "lost"}, {"m_alarm"}, {"d_ok"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TObjectTestModel model;
    TObjectModule module(model.Core().GetPageContext(), kTestTimeoutMs);
    const auto id = [&](const std::string& word) -> std::string {
      static const char* const kHosts[] = {"alpha", "maint", "dark", "lost"};
      for (const char* host : kHosts) {
        if (word == host) return std::to_string(model.Object(host)->GetId());
      }
      return word;
    };
    std::string objects;
    for (size_t start = 0; start <= std::string(c.objects).size();) {
      const std::string list = c.objects;
      const size_t comma = list.find(',', start);
      objects += id(list.substr(start, comma - start));
      if (comma == std::string::npos) break;
      objects += ",";
      start = comma + 1;
    }
    std::string agents;
    const std::string agentList = c.agents;
    for (size_t start = 0; start < agentList.size();) {
      size_t comma = agentList.find(',', start);
      if (comma == std::string::npos) comma = agentList.size();
      const std::string item = agentList.substr(start, comma - start);
      const size_t underscore = item.find('_');
      if (!agents.empty()) agents += ",";
      if (underscore == std::string::npos) {
        agents += id(item);
      } else {
        const std::string agent = item.substr(underscore + 1);
        agents += id(item.substr(0, underscore)) + "_" +
                  (agent == "0" ? agent : std::to_string(model.AgentId(agent)));
      }
      start = comma + 1;
    }
    TString error;
    EXPECT_TRUE(module.DeleteObjectsAndAgents(TString(objects), TString(agents),
                                              c.login != nullptr ? c.login : "", c.access,
                                              c.login != nullptr, error))
        << error.Str();
    Names names;
    {
      TReadGuard lock(model.Core().GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
      for (int i = 0; i < model.Core().GetModel().GetObjectStore().GetObjectCount(); ++i) {
        names.push_back(model.Core().GetModel().GetObjectStore().GetObject(i)->GetName().Str());
      }
    }
    EXPECT_EQ(names, c.remaining);
    for (const std::string& agent : c.agentsGone) {
      EXPECT_FALSE(AgentExists(model.Core(), model.AgentId(agent))) << agent;
    }
    for (const std::string& agent : c.agentsKept) {
      EXPECT_TRUE(AgentExists(model.Core(), model.AgentId(agent))) << agent;
    }
  }
}

TEST_F(TObjectModuleOperationsTest, DeletedAgentsLeaveNoTreeOrReportGraphBehind) {
  Reference("alpha", "a_ok");
  Reference("dark", "d_ok");
  ASSERT_TRUE(InTree("a_ok"));
  ASSERT_TRUE(InReport(m_model.AgentId("a_ok")));
  const uint32_t darkAgent = m_model.AgentId("d_ok");
  TString error;
  ASSERT_TRUE(m_module.DeleteObjectsAndAgents(TString(Id("dark")),
                                              TString(AgentItem("alpha", "a_ok")), "", 0x1040,
                                              false, error));
  EXPECT_FALSE(HasAgent("alpha", "a_ok"));
  EXPECT_FALSE(InTree("a_ok"));
  EXPECT_FALSE(InReport(m_model.AgentId("a_ok")));
  EXPECT_FALSE(InReport(darkAgent));
  TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
  ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_FALSE(Core().GetModel().GetDependencyTreeStore().FindDependencyTreeOfAgent(darkAgent));
}

TEST_F(TObjectModuleOperationsTest, DeleteForAnUnknownOperatorFailsBeforeAnything) {
  TString error;
  EXPECT_FALSE(m_module.DeleteObjectsAndAgents(TString(Id("alpha")), TString(), "nobody", 0x40,
                                               true, error));
  EXPECT_EQ(error.Str(), TObjectModule::kNoUserInformation);
  EXPECT_EQ(Objects(), (Names{"alpha", "maint", "dark", "lost"}));
  // Neither right: nothing goes, and that is no failure.
  EXPECT_TRUE(m_module.DeleteObjectsAndAgents(TString(Id("alpha")), TString(), "", 0x20, false,
                                              error));
  EXPECT_EQ(Objects(), (Names{"alpha", "maint", "dark", "lost"}));
}

TEST_F(TObjectModuleOperationsTest, NewTreeGetsTheRootAndItsChildren) {
  const uint32_t root = m_model.AgentId("a_ok");
  const uint32_t fail = m_model.AgentId("a_fail");
  const uint32_t third = m_model.AgentId("third");
  TString error;
  ASSERT_TRUE(m_module.CreateDependencyTree(Form("0", Id("alpha"), root, "  Web tier \t",
                                                 {fail, root, third}),
                                            0, error))
      << error.Str();
  ASSERT_EQ(TreeCount(), 1);
  TRefPtr<TDependencyTree> tree;
  {
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    tree = Core().GetModel().GetDependencyTreeStore().GetDependencyTree(0);
  }
  EXPECT_EQ(tree->GetName().Str(), "Web tier");
  EXPECT_EQ(tree->GetLevelCount(), 5);
  const TRefPtr<TDependencyLevel> first = tree->GetLevel(0);
  ASSERT_EQ(first->GetNodeCount(), 1);
  const TRefPtr<TDependencyNode> rootNode = first->GetNode(0);
  EXPECT_EQ(rootNode->GetAgentId(), root);
  EXPECT_EQ(rootNode->GetParentId(), 0u);
  EXPECT_EQ(rootNode->GetObjectId(), m_model.Object("alpha")->GetId());
  const TRefPtr<TDependencyLevel> second = tree->GetLevel(1);
  ASSERT_EQ(second->GetNodeCount(), 2);
  EXPECT_EQ(second->GetNode(0)->GetAgentId(), fail);
  EXPECT_EQ(second->GetNode(1)->GetAgentId(), third);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(second->GetNode(i)->GetParentId(), rootNode->GetId());
    EXPECT_NE(second->GetNode(i)->GetId(), rootNode->GetId());
  }
  for (const char* agent : {"a_ok", "a_fail", "third"}) EXPECT_TRUE(Flagged(agent)) << agent;
  EXPECT_FALSE(Flagged("a_alarm"));

  // An existing tree needs no name and keeps its own.
  ASSERT_TRUE(m_module.CreateDependencyTree(
      Form(std::to_string(tree->GetId()), Id("alpha"), m_model.AgentId("a_alarm"), "", {}), 0,
      error))
      << error.Str();
  EXPECT_EQ(TreeCount(), 1);
  EXPECT_EQ(tree->GetName().Str(), "Web tier");
  EXPECT_EQ(tree->GetLevel(0)->GetNodeCount(), 2);
  EXPECT_TRUE(Flagged("a_alarm"));
}

TEST_F(TObjectModuleOperationsTest, RefusedFormsLeaveTreesAndFlagsAsTheyWere) {
  TString error;
  ASSERT_TRUE(m_module.CreateDependencyTree(
      Form("0", Id("alpha"), m_model.AgentId("a_ok"), "first", {m_model.AgentId("a_fail")}), 0,
      error));
  const std::string alpha = Id("alpha");
  const uint32_t free1 = m_model.AgentId("a_alarm");
  const uint32_t free2 = m_model.AgentId("third");
  static const struct {
    const char* name;
    int form;
    const char* message;  // null: none
  } kCases[] = {
      {"root already in a tree", 0, "Agent a_ok is already in a dependency tree"},
      {"child already in a tree", 1, "Agent a_fail is already in a dependency tree"},
      {"child of another host", 2, TObjectModule::kAgentDeleted},
      {"root naming no agent", 3, TObjectModule::kAgentDeleted},
      {"unknown tree", 4, TObjectModule::kTreeDeleted},
      {"unknown host", 5, TObjectModule::kObjectDeleted},
      {"no tree name field", 6, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TNameValueList forms[] = {
        Form("0", alpha, m_model.AgentId("a_ok"), "x", {free1}),
        Form("0", alpha, free1, "x", {free2, m_model.AgentId("a_fail")}),
        Form("0", alpha, free1, "x", {m_model.AgentId("d_ok")}),
        Form("0", alpha, 999999, "x", {free1}),
        Form("999999", alpha, free1, "", {free2}),
        Form("0", "999999", free1, "x", {free2}),
        Form("0", alpha, free1, nullptr, {free2}),
    };
    TString message("untouched");
    EXPECT_FALSE(m_module.CreateDependencyTree(forms[c.form], 0, message));
    EXPECT_EQ(message.Str(), c.message != nullptr ? c.message : "untouched");
    EXPECT_EQ(TreeCount(), 1);
    EXPECT_FALSE(Flagged("a_alarm"));
    EXPECT_FALSE(Flagged("third"));
    EXPECT_FALSE(Flagged("d_ok"));
  }
  // A busy trees lock: the lock message, nothing made.
  THeldLock held(Core().GetModel().GetDependencyTreeStore().GetLock());
  EXPECT_FALSE(m_module.CreateDependencyTree(Form("0", alpha, free1, "x", {}), 0, error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_FALSE(Flagged("a_alarm"));
}

TEST_F(TObjectModuleOperationsTest, SwitchesAreOnlySetAndCancelNeedsARunningScan) {
  bool flags[4] = {false, false, false, false};
  EXPECT_TRUE(m_module.GetSystemSwitches(flags[0], flags[1], flags[2], flags[3]));
  const bool stopping = !Core().IsRunning();
  EXPECT_EQ((std::vector<bool>{flags[0], flags[1], flags[2], flags[3]}),
            (std::vector<bool>{false, false, stopping, false}));
  Core().DisableTesting();
  Core().DisableStatistics();
  bool fresh[4] = {false, false, false, false};
  m_module.GetSystemSwitches(fresh[0], fresh[1], fresh[2], fresh[3]);
  EXPECT_EQ((std::vector<bool>{fresh[0], fresh[1], fresh[2], fresh[3]}),
            (std::vector<bool>{true, false, stopping, true}));
  bool set[4] = {true, true, true, true};
  m_module.GetSystemSwitches(set[0], set[1], set[2], set[3]);
  EXPECT_EQ((std::vector<bool>{set[0], set[1], set[2], set[3]}),
            (std::vector<bool>{true, true, true, true}));

  EXPECT_FALSE(m_module.CancelAutoscan());
  EXPECT_FALSE(Core().GetAutoScan().IsCancelled());
  Core().GetAutoScan().SetRunning(true);
  EXPECT_TRUE(m_module.CancelAutoscan());
  EXPECT_TRUE(Core().GetAutoScan().IsCancelled());
  Core().GetAutoScan().SetRunning(false);
}

TEST(TObjectModuleTestNowTest, AgentIsDueAtTheNextTickOnTheFakeClock) {
  TModelTestCore::TOptions options;
  options.fakeClock = true;
  TModelTestCore model(options);
  TRefPtr<TTavrixObject> host = model.AddObject("host", {"probe"});
  TRefPtr<TTavrixPlugin> agent;
  {
    TReadGuard own(host->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    agent = host->GetAgent(0);
  }
  const auto now = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(
          model.Clock().SystemNow().time_since_epoch())
          .count());
  agent->SetLastTestTime(now);
  ASSERT_FALSE(model.Core().GetTestRoad().IsAgentDue(*agent));
  TObjectModule module(model.Core().GetPageContext(), kTestTimeoutMs);
  static const struct {
    bool knownObject;
    bool knownAgent;
    bool active;
    const char* error;
  } kCases[] = {
      {false, true, true, TObjectModule::kObjectDeleted},
      {true, false, true, TObjectModule::kAgentDeleted},
      {true, true, false, TObjectModule::kAgentSwitchedOff},
      {true, true, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    agent->SetActive(c.active);
    TString error;
    const bool asked = c.knownObject && c.knownAgent && c.active;
    EXPECT_EQ(module.TestAgentNow(c.knownObject ? host->GetId() : 999999,
                                  c.knownAgent ? agent->GetId() : 999999, error),
              asked);
    EXPECT_EQ(error.Str(), c.error);
    EXPECT_EQ(model.Core().GetTestRoad().IsAgentDue(*agent), asked);
  }
  // Due at once: the clock need not move for the next tick to start its test.
  model.Clock().Advance(1);
  EXPECT_TRUE(model.Core().GetTestRoad().IsAgentDue(*agent));
}

TEST(TObjectModuleGraphsTest, ChartsImagesSizesAndRecordsInStep) {
  TModelTestCore model;
  TRefPtr<TTavrixObject> host = model.AddObject("host", {"probe"});
  TRefPtr<TTavrixPlugin> agent;
  {
    TReadGuard own(host->GetLock());
    ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    agent = host->GetAgent(0);
  }
  agent->AttachStatistics(false);
  int bound = 0;
  for (int i = 0; i < agent->GetStatisticsParameterCount(); ++i) {
    TStatisticsParameter* parameter = agent->GetStatisticsParameterAt(i);
    parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kDisplayed);
    if (IStatisticsCollection* store = agent->GetStatisticsStore(parameter->GetId())) {
      parameter->SetCollection(store);
      ++bound;
    }
  }
  ASSERT_GT(bound, 0);
  TObjectModule module(model.Core().GetPageContext(), kTestTimeoutMs);
  TPtrArray<std::vector<uint8_t>> images;
  TPtrArray<uint32_t> sizes;
  TNameValueList records;
  TString error;
  model.Recorder().Clear();
  ASSERT_TRUE(module.GetAgentGraphs(host->GetId(), agent->GetId(), images, sizes, records, error));
  ASSERT_EQ(images.GetCount(), bound);
  ASSERT_EQ(sizes.GetCount(), bound);
  ASSERT_EQ(records.GetRecords().GetCount(), bound);
  for (int i = 0; i < bound; ++i) {
    EXPECT_EQ(sizes[i], images[i].size());
    EXPECT_GE(sizes[i], TRecordingGraphRenderer::kSignatureSize);
    EXPECT_FALSE(TObjectTestModel::Value(records.GetRecords().GetAt(i), "graph_recordtype").empty());
  }
  EXPECT_EQ(model.Recorder().Count("chart: size 747x120"), bound);

  static const struct {
    bool knownObject;
    bool knownAgent;
  } kMissing[] = {{false, true}, {true, false}};
  for (const auto& c : kMissing) {
    TPtrArray<std::vector<uint8_t>> none;
    TPtrArray<uint32_t> noSizes;
    TNameValueList noRecords;
    TString silent;
    EXPECT_FALSE(module.GetAgentGraphs(c.knownObject ? host->GetId() : 999999,
                                       c.knownAgent ? agent->GetId() : 999999, none, noSizes,
                                       noRecords, silent));
    EXPECT_TRUE(silent.IsEmpty());
    EXPECT_EQ(none.GetCount(), 0);
  }
}

}  // namespace
}  // namespace ov
