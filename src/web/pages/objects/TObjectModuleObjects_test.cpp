// The object module's object operations on the module's model (TObjectTestModel): the object
// list with its sorting, filters and status, one object with its reports, storing with and
// without a template host, switching off and on, deleting, the look-ups by id, and the
// command interface's object list through the real module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TCLCmd.h"
#include "core/TModel.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixObject.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TWriteGuard.h"
#include "model/TReport.h"
#include "model/TReportGraph.h"
#include "model/TReportInput.h"
#include "testing/THeldLock.h"
#include "testing/TNetworkLab.h"
#include "testing/TObjectTestModel.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTestTimeoutMs = 100;

class TObjectModuleObjectsTest : public ::testing::Test {
 protected:
  TObjectModuleObjectsTest() {
    // Addresses in an order of their own, so each sort column gives another order.
    static const std::pair<const char*, const char*> kTargets[] = {
        {"alpha", "10.0.0.4"}, {"maint", "10.0.0.1"}, {"dark", "10.0.0.3"}, {"lost", "10.0.0.2"}};
    for (const auto& [name, target] : kTargets) m_model.Object(name)->SetDestination(target);
  }
  TTavrixCore& Core() { return m_model.Core(); }
  std::string Id(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }

  // A report with one graph whose input charts `agent` of `object`.
  uint32_t AddReport(const char* name, const char* description, TTavrixObject* object,
                     uint32_t agentId) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName(name);
    report->SetDescription(description);
    if (object != nullptr) {
      TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetObjectId(object->GetId());
      input->SetAgentId(agentId);
      graph->AddInput(input);
      report->AddItem(graph);
    }
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(Core().GetModel().GetReportStore().AddReport(report, true));
    return report->GetId();
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleObjectsTest, ListSortColumnsAndStatusGroups) {
  // Group ids compare as text, so their order is worked out here.
  const std::string own = std::to_string(m_model.GroupId("own"));
  const std::string other = std::to_string(m_model.GroupId("other"));
  const Names byGroup = own < other ? Names{"alpha", "maint", "dark", "lost"}
                                    : Names{"dark", "lost", "alpha", "maint"};
  static const struct {
    int sort;
    int group;
    bool useGroupOrder;
    Names names;
  } kCases[] = {
      {-1, 1, false, {"alpha", "maint", "dark", "lost"}},
      {0, 0, false, {"alpha", "dark", "lost", "maint"}},
      {1, 0, false, {"maint", "lost", "dark", "alpha"}},
      {2, 0, true, {}},
      {3, 0, false, {"alpha", "dark", "maint", "lost"}},
      {7, 0, false, {"alpha", "dark", "lost", "maint"}},
      // Alarm first, then failed, then the rest, each by name.
      {0, 1, false, {"alpha", "maint", "lost", "dark"}},
      {1, 1, false, {"maint", "alpha", "lost", "dark"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.sort) + "/" + std::to_string(c.group));
    TNameValueList result;
    TString error;
    ASSERT_EQ(m_module.GetObjectList(result, "own", false, c.sort, error, 0, c.group), 0);
    EXPECT_EQ(TObjectTestModel::Column(result, "objectname"), c.useGroupOrder ? byGroup : c.names);
  }
}

TEST_F(TObjectModuleObjectsTest, ListRecordValuesAndStatus) {
  m_model.Object("alpha")->SetDescription("front <door>");
  TNameValueList result;
  TString error;
  ASSERT_EQ(m_module.GetObjectList(result, "own", false, -1, error, 0, 1), 0);
  const TPropertyRecord& alpha = result.GetRecords().GetAt(0);
  Names names;
  for (int i = 0; i < alpha.GetPairCount(); ++i) names.push_back(alpha.GetPair(i).GetName().Str());
  EXPECT_EQ(names, (Names{"objectname", "maintenance", "objecttarget", "alarmgroup",
                          "objectdescription", "objectid", "actionlist", "restartactionlist",
                          "active", "networkid", "groupname", "objectstatus", "networkname",
                          "networkactive"}));
  EXPECT_EQ(TObjectTestModel::Value(alpha, "objectdescription"), "front <door>");
  EXPECT_EQ(TObjectTestModel::Value(alpha, "groupname"), "own");
  // Only active agents count: dark's are all ok, lost's active one failed, maint's alarm
  // agent is active.
  EXPECT_EQ(TObjectTestModel::Column(result, "objectstatus"), (Names{"3", "3", "1", "2"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "maintenance"), (Names{"0", "1", "0", "0"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "active"), (Names{"1", "1", "0", "1"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "networkname"), (Names{"net1", "net2", "net1", "net3"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "networkactive"), (Names{"1", "1", "1", "0"}));

  // An alarm agent switched off no longer counts.
  {
    TWriteGuard agent(m_model.Agent("a_alarm")->GetLock());
    ASSERT_TRUE(agent.Lock(TTavrixCore::kLockTimeoutMs));
    m_model.Agent("a_alarm")->SetActive(false);
  }
  TNameValueList again;
  ASSERT_EQ(m_module.GetObjectList(again, "own", false, -1, error, 0, 1), 0);
  EXPECT_EQ(TObjectTestModel::Value(again.GetRecords().GetAt(0), "objectstatus"), "2");

  // A group that went has no name pair; the record stays.
  m_model.Object("dark")->SetOperatorGroupId(424242);
  TNameValueList gone;
  ASSERT_EQ(m_module.GetObjectList(gone, "own", false, -1, error, 0, 1), 0);
  EXPECT_EQ(gone.GetRecords().GetAt(2).FindNth("groupname", 0), nullptr);
  EXPECT_EQ(TObjectTestModel::Value(gone.GetRecords().GetAt(2), "alarmgroup"), "424242");
  EXPECT_EQ(gone.GetRecords().GetCount(), 4);
}

TEST_F(TObjectModuleObjectsTest, ListFiltersAndOwnObjects) {
  m_model.Object("lost")->SetTemplate(true);
  m_model.Object("alpha")->SetTemplate(true);
  static const struct {
    const char* login;
    bool own;
    int filter;
    Names names;
  } kCases[] = {
      {"own", false, 0, {"alpha", "maint", "dark", "lost"}},
      {"own", false, 1, {"dark"}},
      {"own", false, 2, {"alpha", "lost"}},
      {"own", true, 0, {"alpha", "maint"}},
      {"own", true, 2, {"alpha"}},
      {"other", true, 0, {"dark", "lost"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + std::to_string(c.filter) + (c.own ? "own" : ""));
    TNameValueList result;
    TString error;
    ASSERT_EQ(m_module.GetObjectList(result, c.login, c.own, -1, error, c.filter, 1), 0);
    EXPECT_EQ(TObjectTestModel::Column(result, "objectname"), c.names);
  }
  TNameValueList result;
  TString error;
  EXPECT_EQ(m_module.GetObjectList(result, "nobody", false, 0, error, 0, 1), -1);
  EXPECT_EQ(error.Str(), "Failed to find user information");
  EXPECT_EQ(result.GetRecords().GetCount(), 0);
  {
    THeldLock held(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_EQ(m_module.GetObjectList(result, "own", false, 0, error, 0, 1), -1);
    EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  }
}

TEST_F(TObjectModuleObjectsTest, GetObjectWithReportsAndWithoutThemWhenTheirLockIsBusy) {
  TTavrixObject* alpha = m_model.Object("alpha");
  alpha->SetMacAddress("02-00-5E-10-00-01");
  alpha->SetTemplate(true);
  alpha->SetRestartListId(0);
  const uint32_t charts = AddReport("Front <b>", "desc & more", alpha, m_model.AgentId("a_ok"));
  AddReport("Other host", "", m_model.Object("dark"), m_model.AgentId("d_ok"));
  AddReport("No graph", "", nullptr, 0);
  TNameValueList result;
  TString error;
  ASSERT_EQ(m_module.GetObject(result, alpha->GetId(), error), 0);
  Names names;
  for (int i = 0; i < result.GetPairCount(); ++i) names.push_back(result.GetPair(i).GetName().Str());
  EXPECT_EQ(names, (Names{"objectname", "objecttarget", "alarmgroup", "objectdescription",
                          "objectid", "alarmlist", "restartlist", "maintenance", "macaddress",
                          "active", "istemplate", "networkid", "networkname", "networkactive"}));
  TString value;
  result.GetValue("macaddress", &value);
  EXPECT_EQ(value.Str(), "02-00-5E-10-00-01");
  result.GetValue("istemplate", &value);
  EXPECT_EQ(value.Str(), "1");
  result.GetValue("networkname", &value);
  EXPECT_EQ(value.Str(), "net1");
  EXPECT_EQ(TObjectTestModel::Column(result, "report_name"), (Names{"Front <b>"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "report_description"), (Names{"desc & more"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "report_id"), (Names{std::to_string(charts)}));

  {
    THeldLock held(Core().GetModel().GetReportStore().GetLock());
    TNameValueList busy;
    ASSERT_EQ(m_module.GetObject(busy, alpha->GetId(), error), 0);
    EXPECT_EQ(busy.GetRecords().GetCount(), 0);
    EXPECT_EQ(busy.GetPairCount(), 14);
  }
  EXPECT_EQ(m_module.GetObject(result, 999999, error), 1);
  EXPECT_EQ(error.Str(), "Object has been deleted");
}

TEST_F(TObjectModuleObjectsTest, StoreCopiesATemplateAndThePostedFieldsWin) {
  TTavrixObject* alpha = m_model.Object("alpha");
  alpha->SetTemplate(true);
  alpha->SetDescription("template description");
  const int before = Core().GetModel().GetObjectStore().GetObjectCount();
  TString error;
  ASSERT_EQ(m_module.StoreObject(-1, m_model.GroupId("other"), "copy", "192.0.2.9", "mine", 5, 6,
                                 "AA-BB-CC-DD-EE-FF", false, m_model.NetworkId(1), false,
                                 alpha->GetId(), "", false, error),
            0)
      << error.Str();
  ASSERT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before + 1);
  TTavrixObject* made = Core().GetModel().GetObjectStore().GetObject(before);
  EXPECT_EQ(made->GetName().Str(), "copy");
  EXPECT_EQ(made->GetDestination().Str(), "192.0.2.9");
  EXPECT_EQ(made->GetDescription().Str(), "mine");
  EXPECT_EQ(made->GetOperatorGroupId(), m_model.GroupId("other"));
  EXPECT_EQ(made->GetActionListId(), 5u);
  EXPECT_EQ(made->GetRestartListId(), 6u);
  EXPECT_EQ(made->GetMacAddress().Str(), "AA-BB-CC-DD-EE-FF");
  EXPECT_FALSE(made->IsActive());
  EXPECT_FALSE(made->IsTemplate());
  EXPECT_EQ(made->GetNetworkId(), m_model.NetworkId(1));
  // Copies of every agent, each with an id of its own.
  ASSERT_EQ(made->GetAgentCount(), alpha->GetAgentCount());
  for (int a = 0; a < made->GetAgentCount(); ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(made->GetAgent(a)->GetName(), alpha->GetAgent(a)->GetName());
    EXPECT_NE(made->GetAgent(a)->GetId(), alpha->GetAgent(a)->GetId());
    EXPECT_NE(made->GetAgent(a)->GetId(), made->GetId());
  }

  // A changed object keeps its agents and takes the fields.
  ASSERT_EQ(m_module.StoreObject(static_cast<int32_t>(made->GetId()), m_model.GroupId("own"),
                                 "renamed", "192.0.2.10", "", 0, 0, "11-22-33-44-55-66", true,
                                 m_model.NetworkId(0), true, 0, "", false, error),
            0);
  EXPECT_EQ(made->GetName().Str(), "renamed");
  EXPECT_TRUE(made->IsActive());
  EXPECT_TRUE(made->IsTemplate());
  EXPECT_EQ(made->GetAgentCount(), alpha->GetAgentCount());
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before + 1);
}

TEST_F(TObjectModuleObjectsTest, StoreRefusals) {
  const int before = Core().GetModel().GetObjectStore().GetObjectCount();
  const uint32_t foreignTemplate = m_model.Object("dark")->GetId();
  m_model.Object("dark")->SetTemplate(true);
  static const struct {
    const char* label;
    int32_t objectId;  // -2: an existing object (alpha)
    const char* group;
    uint32_t network;  // 0: the first network; 1: none
    bool copyForeign;
    bool own;
    const char* error;
  } kCases[] = {
      {"unknown network, new", -1, "own", 1, false, false, "Network has been deleted"},
      {"unknown network, existing", -2, "own", 1, false, false, "Network has been deleted"},
      {"unknown object", 999999, "own", 0, false, false, "Object has been deleted"},
      {"foreign group", -1, "other", 0, false, true,
       "You do not have sufficient access to view this page"},
      {"foreign template", -1, "own", 0, true, true,
       "You do not have sufficient access to view this page"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TString error;
    const int32_t id =
        c.objectId == -2 ? static_cast<int32_t>(m_model.Object("alpha")->GetId()) : c.objectId;
    const uint32_t network = c.network == 1 ? 888888u : m_model.NetworkId(0);
    EXPECT_EQ(m_module.StoreObject(id, m_model.GroupId(c.group), "x", "", "", 0, 0, "-", true,
                                   network, false, c.copyForeign ? foreignTemplate : 0, "own",
                                   c.own, error),
              1);
    EXPECT_EQ(error.Str(), c.error);
    EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before);
    EXPECT_EQ(m_model.Object("alpha")->GetName().Str(), "alpha");
  }
  // An own-objects operator may use his own group and template.
  m_model.Object("alpha")->SetTemplate(true);
  TString error;
  EXPECT_EQ(m_module.StoreObject(-1, m_model.GroupId("own"), "mine", "", "", 0, 0, "-", true,
                                 m_model.NetworkId(0), false, m_model.Object("alpha")->GetId(),
                                 "own", true, error),
            0)
      << error.Str();
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before + 1);

  // The template's lock busy past the time-out: nothing is added.
  THeldLock held(m_model.Object("alpha")->GetLock());
  EXPECT_EQ(m_module.StoreObject(-1, m_model.GroupId("own"), "late", "", "", 0, 0, "-", true,
                                 m_model.NetworkId(0), false, m_model.Object("alpha")->GetId(),
                                 "", false, error),
            1);
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before + 1);
}

TEST_F(TObjectModuleObjectsTest, ActivateMarksAGapAtSwitchOffOnly) {
  TCallRecorder& recorder = m_model.Model().Recorder();
  const std::string marker =
      " " + std::to_string(static_cast<int>(TStatisticsParameter::kNoValue));
  auto gapsOf = [&](const char* agent) {
    int gaps = 0;
    const std::string prefix = "series " + std::to_string(m_model.AgentId(agent)) + "/";
    for (const std::string& call : recorder.GetCallsStartingWith(prefix)) {
      if (call.size() > marker.size() &&
          call.compare(call.size() - marker.size(), marker.size(), marker) == 0) {
        ++gaps;
      }
    }
    return gaps;
  };
  TTavrixObject* alpha = m_model.Object("alpha");
  TString error;
  recorder.Clear();
  ASSERT_TRUE(m_module.ActivateObject(alpha->GetId(), error));
  EXPECT_FALSE(alpha->IsActive());
  EXPECT_GT(gapsOf("a_ok"), 0);
  EXPECT_GT(gapsOf("a_off"), 0);
  EXPECT_EQ(gapsOf("d_ok"), 0);
  recorder.Clear();
  ASSERT_TRUE(m_module.ActivateObject(alpha->GetId(), error));
  EXPECT_TRUE(alpha->IsActive());
  EXPECT_EQ(gapsOf("a_ok"), 0);

  EXPECT_FALSE(m_module.ActivateObject(777777, error));
  EXPECT_EQ(error.Str(), "Object has been deleted");
  THeldLock held(alpha->GetLock());
  EXPECT_FALSE(m_module.ActivateObject(alpha->GetId(), error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_TRUE(alpha->IsActive());
}

TEST_F(TObjectModuleObjectsTest, DeleteNamesAndLookUps) {
  const uint32_t dark = m_model.Object("dark")->GetId();
  const uint32_t lost = m_model.Object("lost")->GetId();
  TString error;
  ASSERT_TRUE(m_module.DeleteObject(dark, error));
  EXPECT_EQ(m_model.Model().CountMessage("Object dark deleted"), 1);
  EXPECT_EQ(Core().GetModel().GetObjectStore().FindObject(dark), nullptr);
  // Removing an object that is gone is no failure and changes nothing.
  const int count = Core().GetModel().GetObjectStore().GetObjectCount();
  EXPECT_TRUE(m_module.DeleteObject(dark, error));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), count);

  TPtrArray<uint32_t> ids;
  ids.Add(lost);
  ids.Add(dark);
  ids.Add(m_model.Object("alpha")->GetId());
  TPropertyRecordList names;
  ASSERT_TRUE(m_module.GetObjectNamesById(ids, names, error));
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_EQ(TObjectTestModel::Value(names.GetAt(0), "objectname"), "lost");
  EXPECT_EQ(TObjectTestModel::Value(names.GetAt(1), "objectname"), "alpha");
  EXPECT_EQ(TObjectTestModel::Value(names.GetAt(1), "objectid"), Id("alpha"));

  TString name;
  EXPECT_EQ(m_module.GetObjectName(lost, name, error), 0);
  EXPECT_EQ(name.Str(), "lost");
  EXPECT_EQ(m_module.GetObjectName(dark, name, error), 1);
  EXPECT_EQ(error.Str(), "Object has been deleted");

  m_model.Object("maint")->SetTemplate(true);
  TNameValueList descriptions;
  ASSERT_TRUE(m_module.GetObjectDescriptionList(descriptions, error));
  EXPECT_EQ(TObjectTestModel::Column(descriptions, "objectname"), (Names{"alpha", "maint", "lost"}));

  TNameValueList groups;
  ASSERT_TRUE(m_module.GetOperatorGroupList(groups, "", false, error));
  Names expected = {"own", "other"};
  Names got = TObjectTestModel::Column(groups, "groupname");
  // The manager's own default group may lead the list.
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const std::string& g) { return g != "own" && g != "other"; }),
            got.end());
  EXPECT_EQ(got, expected);
  TNameValueList mine;
  ASSERT_TRUE(m_module.GetOperatorGroupList(mine, "own", true, error));
  EXPECT_EQ(TObjectTestModel::Column(mine, "groupname"), (Names{"own"}));

  THeldLock held(Core().GetModel().GetObjectStore().GetLock());
  EXPECT_FALSE(m_module.DeleteObject(lost, error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  EXPECT_FALSE(m_module.GetObjectNamesById(ids, names, error));
}

// An empty MAC address is looked up for the host's address on its link: found for a host of
// the lab, left empty for an address no host holds.
TEST_F(TObjectModuleObjectsTest, StoreLooksUpAnEmptyMacAddress) {
  TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddHost("10.77.0.1", "02:00:5e:10:00:01")) << lab.Error();
  static const struct {
    const char* address;
    const char* mac;
  } kCases[] = {
      {"10.77.0.1", "02-00-5E-10-00-01"},
      {"10.77.0.77", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    const int before = Core().GetModel().GetObjectStore().GetObjectCount();
    TString error;
    ASSERT_EQ(m_module.StoreObject(-1, m_model.GroupId("own"), c.address, c.address, "", 0, 0, "",
                                   true, m_model.NetworkId(0), false, 0, "", false, error),
              0)
        << error.Str();
    ASSERT_EQ(Core().GetModel().GetObjectStore().GetObjectCount(), before + 1);
    EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(before)->GetMacAddress().Str(), c.mac);
  }
}

TEST(TObjectModuleCommandTest, ListObjectThroughTheRealModule) {
  TTempDir root(true);
  TCallRecorder recorder;
  struct TFactory : TRecordingCoreFactory {
    using TRecordingCoreFactory::TRecordingCoreFactory;
    std::unique_ptr<IObjectModule> CreateObjectModule(TTavrixCore& core) override {
      return std::make_unique<TObjectModule>(core.GetPageContext(), kTestTimeoutMs);
    }
  } factory(recorder);
  TTavrixCore core(factory);
  {
    TListLocks locks(core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                           {TListLocks::kOperatorGroups, TListLocks::kWrite},
                                           {TListLocks::kObjects, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(TTavrixCore::kLockTimeoutMs));
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName("viewer");
    ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
    TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
    group->SetName("team");
    ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
    // The operator is in no group: the list still shows every object.
    for (const char* name : {"web", "db"}) {
      TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
      object->SetName(name);
      object->SetDestination(TString(std::string(name) + ".example"));
      object->SetDescription(TString(std::string("the ") + name));
      object->SetOperatorGroupId(group->GetId());
      ASSERT_TRUE(core.GetModel().GetObjectStore().AddNewObject(object.Get()));
    }
  }
  auto run = [&core](const char* login) {
    TCLCmd::TResultLines lines;
    core.GetCommandInterface().Parse("list object", login, 0, lines);
    std::vector<std::string> texts;
    for (const TCLCmd::TResultLine& line : lines) texts.push_back(line.text.Str());
    return texts;
  };
  const std::vector<std::string> lines = run("viewer");
  auto has = [&lines](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("web (web.example) - the web"));
  EXPECT_TRUE(has("db (db.example) - the db"));
  const std::vector<std::string> nobody = run("ghost");
  EXPECT_TRUE(std::any_of(nobody.begin(), nobody.end(), [](const std::string& line) {
    return line.find("Failed to find user information") != std::string::npos;
  }));
  core.Shutdown();
}

}  // namespace
}  // namespace ov
