// The object module's NOC views on the module's model (TObjectTestModel, fake clock): rows,
// cells and counters of both views, the own-objects filter, the operators logged in and on
// duty (the recording web server and scheduler), ordering, and the lock failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTestTimeoutMs = 100;

// The three lists of one call.
struct TView {
  TNameValueList kinds;
  TNameValueList rows;
  TNameValueList counters;
  TString error;
  bool ok = false;

  std::string Counter(const char* name) const {
    TString value;
    return counters.GetValue(name, &value) ? value.Str() : "<absent>";
  }
  Names CounterNames() const {
    Names names;
    for (int i = 0; i < counters.GetPairCount(); ++i) {
      names.push_back(counters.GetPair(i).GetName().Str());
    }
    return names;
  }
  Names RowNames() const {
    const char* field = rows.GetRecords().GetCount() > 0 &&
                                rows.GetRecords().GetAt(0).FindNth("object_name", 0) != nullptr
                            ? "object_name"
                            : "network_name";
    return TObjectTestModel::Column(rows, field);
  }
  const TPropertyRecord* Row(const std::string& name) const {
    for (int i = 0; i < rows.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& row = rows.GetRecords().GetAt(i);
      if (row.GetText("object_name").Str() == name || row.GetText("network_name").Str() == name) {
        return &row;
      }
    }
    return nullptr;
  }
  // "status/all/has" of the row's cell of a kind; a kind the row has no agent of has no cell
  // and shows as the empty one.
  std::string Cell(const std::string& row, const char* kind) const {
    const TPropertyRecord* record = Row(row);
    if (record == nullptr) return "<no row>";
    for (int c = 0; c < record->GetChildCount(); ++c) {
      const TRefPtr<TPropertyRecord> cell = record->GetChild(c);
      if (cell->GetText("type_name") != kind) continue;
      return cell->GetText("type_status").Str() + "/" + cell->GetText("type_alldeactivated").Str() +
             "/" + cell->GetText("type_hasdeactivated").Str();
    }
    return "0/1/0";
  }
};

TView NetworkView(TObjectModule& module, const char* login, bool own) {
  TView view;
  view.ok = module.GetNetworkNocView(view.kinds, view.rows, view.counters, login, own, view.error);
  return view;
}
TView ObjectView(TObjectModule& module, const char* login, bool own) {
  TView view;
  view.ok = module.GetObjectNocView(view.kinds, view.rows, view.counters, login, own, view.error);
  return view;
}

// A further host with agents of a kind (status, active) in a network.
void AddHost(TModelTestCore& model, const char* name, uint32_t networkId, uint32_t groupId,
             int kind, std::initializer_list<std::pair<int, bool>> agents) {
  TRefPtr<TTavrixObject> object = model.AddObject(name);
  object->SetNetworkId(networkId);
  object->SetOperatorGroupId(groupId);
  int n = 0;
  for (const auto& [status, active] : agents) {
    TRefPtr<TTavrixPlugin> agent;
    if (kind == 2) {
      agent = MakeRef<TSecondKindPlugin>();
    } else if (kind == 3) {
      agent = MakeRef<TThirdKindPlugin>();
    } else {
      agent = MakeRef<TScriptedTestPlugin>();
    }
    agent->SetName(TString::Formatted("%s_%d", name, n++));
    EXPECT_TRUE(model.Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
    TWriteGuard own(agent->GetLock());
    EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
    agent->SetStatus(static_cast<uint32_t>(status));
    agent->SetActive(active);
  }
}

uint32_t AddNetwork(TTavrixCore& core, const char* name, bool active) {
  TRefPtr<TNetwork> network = MakeRef<TNetwork>();
  network->SetName(name);
  network->SetActive(active);
  TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
  EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_TRUE(core.GetModel().GetObjectStore().AddNetwork(network.Get()));
  return network->GetId();
}

class TObjectModuleNocTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }

  TObjectTestModel m_model{TModelTestCore::TOptions{true, true, false}};
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleNocTest, BothViewsOfTheModel) {
  static const struct {
    bool perObject;
    const char* login;
    bool own;
    Names rows;
    Names rowStatus;
    std::string counters;  // activeop scheduledop deactobj deactnet deactag status
  } kCases[] = {
      {false, "own", false, {"net1", "net2", "net3"}, {"3", "3", "2"}, "0 0 1 1 2 3"},
      {true, "own", false, {"alpha", "maint", "lost", "dark"}, {"3", "3", "2", "1"},
       "0 0 1 1 2 3"},
      // The filter hides net3 (only "lost" of the other group lies in it): not shown and not
      // counted in the network view; the host view counts every switched-off network.
      {false, "own", true, {"net1", "net2"}, {"3", "3"}, "0 0 0 0 2 3"},
      {true, "own", true, {"alpha", "maint"}, {"3", "3"}, "0 0 0 1 2 3"},
      {true, "other", true, {"lost", "dark"}, {"2", "1"}, "0 0 1 1 0 2"},
      // An unknown operator kept to his own objects sees nothing.
      {false, "ghost", true, {}, {}, "0 0 0 0 0 1"},
      {true, "ghost", true, {}, {}, "0 0 0 1 0 1"},
      // Without the filter an unknown name is no error.
      {false, "ghost", false, {"net1", "net2", "net3"}, {"3", "3", "2"}, "0 0 1 1 2 3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.perObject ? "hosts " : "networks ") + c.login +
                 (c.own ? " own" : ""));
    const TView view =
        c.perObject ? ObjectView(m_module, c.login, c.own) : NetworkView(m_module, c.login, c.own);
    ASSERT_TRUE(view.ok) << view.error.Str();
    EXPECT_EQ(view.RowNames(), c.rows);
    EXPECT_EQ(TObjectTestModel::Column(view.rows, c.perObject ? "object_status" : "network_status"),
              c.rowStatus);
    EXPECT_EQ(view.CounterNames(), (Names{"noc_activeop", "noc_scheduledop", "noc_deactobj",
                                          "noc_deactnet", "noc_deactag", "noc_status"}));
    std::string counters;
    for (int i = 0; i < view.counters.GetPairCount(); ++i) {
      counters += (i > 0 ? " " : "") + view.counters.GetPair(i).GetValue().Str();
    }
    EXPECT_EQ(counters, c.counters);
  }
}

TEST_F(TObjectModuleNocTest, RowsCellsAndKinds) {
  TView view = ObjectView(m_module, "own", false);
  ASSERT_TRUE(view.ok);
  // One kind record per agent kind of the registry, each with its text icon; a row has a cell
  // per kind it has agents of, in the kinds' order, each naming its column.
  const Names kinds = TObjectTestModel::Column(view.kinds, "shortname");
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Second"), kinds.end());
  EXPECT_EQ(view.kinds.GetRecords().GetAt(0).GetPairCount(), 2);
  EXPECT_EQ(view.kinds.GetRecords().GetAt(0).GetPair(1).GetName().Str(), "texticon");
  for (int r = 0; r < view.rows.GetRecords().GetCount(); ++r) {
    const TPropertyRecord& row = view.rows.GetRecords().GetAt(r);
    ASSERT_LE(row.GetChildCount(), static_cast<int>(kinds.size()));
    int previous = -1;
    for (int c = 0; c < row.GetChildCount(); ++c) {
      const int k = row.GetChild(c)->GetInt("type_index", -1);
      ASSERT_GT(k, previous);
      ASSERT_LT(k, static_cast<int>(kinds.size()));
      EXPECT_EQ(row.GetChild(c)->GetText("type_name").Str(), kinds[static_cast<size_t>(k)]);
      EXPECT_NE(row.GetChild(c)->GetText("type_status").Str(), "0");
      previous = k;
    }
  }
  const TPropertyRecord& alpha = *view.Row("alpha");
  EXPECT_EQ(alpha.GetPair(0).GetName().Str(), "object_name");
  EXPECT_EQ(alpha.GetText("object_disabled").Str(), "0");
  EXPECT_EQ(alpha.GetText("network_disabled").Str(), "0");
  EXPECT_EQ(view.Row("dark")->GetText("object_disabled").Str(), "1");
  EXPECT_EQ(view.Row("lost")->GetText("network_disabled").Str(), "1");
  static const struct {
    const char* row;
    const char* kind;
    const char* cell;
  } kCells[] = {
      {"alpha", "Scripted", "3/0/1"},  // a_off is switched off, the rest is active
      {"alpha", "Third", "1/0/0"},
      {"alpha", "Second", "0/1/0"},  // no agent of the kind: status 0, "all off"
      {"dark", "Second", "1/0/0"},
      {"lost", "Scripted", "2/0/0"},
  };
  for (const auto& c : kCells) {
    SCOPED_TRACE(std::string(c.row) + " " + c.kind);
    EXPECT_EQ(view.Cell(c.row, c.kind), c.cell);
  }
}

TEST_F(TObjectModuleNocTest, WorstStateRules) {
  const uint32_t group = m_model.GroupId("own");
  const uint32_t net1 = m_model.NetworkId(0);
  // Every agent of the kind off, one in alarm: the alarm counts all the same.
  AddHost(m_model.Model(), "alloff", net1, group, 3, {{1, false}, {3, false}});
  // 3 then 2: a failure never lowers an alarm; 2 then 1 stays 2; no state yet changes nothing.
  AddHost(m_model.Model(), "mixed", net1, group, 2, {{3, true}, {2, true}});
  AddHost(m_model.Model(), "failed", net1, group, 2, {{2, true}, {1, true}, {0, true}});
  const TView view = ObjectView(m_module, "own", false);
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.Cell("alloff", "Third"), "3/1/1");
  EXPECT_EQ(view.Row("alloff")->GetText("object_status").Str(), "3");
  EXPECT_EQ(view.Cell("mixed", "Second"), "3/0/0");
  EXPECT_EQ(view.Cell("failed", "Second"), "2/0/0");
  EXPECT_EQ(view.Row("failed")->GetText("object_status").Str(), "2");
  EXPECT_EQ(view.Counter("noc_deactag"), "4");
}

TEST_F(TObjectModuleNocTest, OperatorsLoggedInAndOnDuty) {
  uint32_t ownId = 0;
  {
    TReadGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    ownId = Core().GetModel().GetOperatorStore().FindOperatorByName("own")->GetId();
  }
  m_model.Model().Factory().operatorsOnDuty = {ownId};
  m_model.Model().Factory().liveWebSessions = {"own"};
  // Without a web server nobody counts as logged in.
  TView view = NetworkView(m_module, "own", false);
  EXPECT_EQ(view.Counter("noc_activeop"), "0");
  EXPECT_EQ(view.Counter("noc_scheduledop"), "1");
  ASSERT_TRUE(Core().GetWebServerSlot().Start());
  for (const bool perObject : {false, true}) {
    view = perObject ? ObjectView(m_module, "own", true) : NetworkView(m_module, "own", true);
    EXPECT_EQ(view.Counter("noc_activeop"), "1");
    EXPECT_EQ(view.Counter("noc_scheduledop"), "1");
  }
  m_model.Model().Factory().liveWebSessions = {"other", "own", "nobody"};
  EXPECT_EQ(NetworkView(m_module, "", false).Counter("noc_activeop"), "2");
}

TEST(TObjectModuleNocOrderTest, NetworksWithoutNetworksAndInOrder) {
  TModelTestCore model;
  TObjectModule module(model.Core().GetPageContext(), kTestTimeoutMs);
  AddHost(model, "h1", 77, 0, 1, {{1, true}});
  AddHost(model, "h2", 78, 0, 1, {{3, true}});
  // No network at all: the network view is empty; the host view shows every host.
  TView view = NetworkView(module, "", false);
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.rows.GetRecords().GetCount(), 0);
  EXPECT_EQ(view.Counter("noc_status"), "1");
  view = ObjectView(module, "", false);
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.RowNames(), (Names{"h2", "h1"}));
  EXPECT_EQ(TObjectTestModel::Column(view.rows, "network_disabled"), (Names{"1", "1"}));
  EXPECT_EQ(view.Counter("noc_status"), "3");

  // Alarm first, then the rest by name ignoring case.
  const uint32_t beta = AddNetwork(model.Core(), "beta", true);
  const uint32_t zeta = AddNetwork(model.Core(), "zeta", true);
  const uint32_t alpha = AddNetwork(model.Core(), "Alpha", true);
  AddHost(model, "b", beta, 0, 1, {{1, true}});
  AddHost(model, "z", zeta, 0, 1, {{3, true}});
  AddHost(model, "a", alpha, 0, 1, {{1, true}});
  view = NetworkView(module, "", false);
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.RowNames(), (Names{"zeta", "Alpha", "beta"}));
  EXPECT_EQ(view.rows.GetRecords().GetAt(0).GetPair(0).GetName().Str(), "network_name");
  EXPECT_EQ(view.rows.GetRecords().GetAt(0).GetPair(1).GetName().Str(), "network_disabled");
}

TEST_F(TObjectModuleNocTest, LocksNotHadInTime) {
  {
    THeldLock held(Core().GetModel().GetObjectStore().GetLock());
    const TView view = NetworkView(m_module, "own", false);
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(view.error.Str(), TObjectModule::kLocked);
    EXPECT_EQ(view.counters.GetPairCount(), 0);
  }
  for (TReadWriteLock* lock :
       {&Core().GetModel().GetOperatorStore().GetOperatorLock(),
        &Core().GetModel().GetOperatorStore().GetOperatorGroupLock(), &Core().GetSchedulerLock()}) {
    THeldLock held(*lock);
    const TView view = ObjectView(m_module, "own", false);
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(view.error.Str(), TObjectModule::kNoUserInformation);
    EXPECT_EQ(view.counters.GetPairCount(), 0);
  }
  // A host's own lock: the operator counts are already in.
  THeldLock held(m_model.Object("dark")->GetLock());
  const TView view = ObjectView(m_module, "own", false);
  EXPECT_FALSE(view.ok);
  EXPECT_EQ(view.error.Str(), TObjectModule::kLocked);
  EXPECT_EQ(view.CounterNames(), (Names{"noc_activeop", "noc_scheduledop"}));
  EXPECT_EQ(view.rows.GetRecords().GetCount(), 0);
  // Readers of the host do not stand in the way.
  THeldLock reader(m_model.Object("alpha")->GetLock(), THeldLock::TMode::kRead);
  EXPECT_TRUE(NetworkView(m_module, "own", true).ok);
}

}  // namespace
}  // namespace ov
