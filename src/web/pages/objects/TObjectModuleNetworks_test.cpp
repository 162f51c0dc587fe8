// The object module's network operations on the module's model (TObjectTestModel): storing,
// listing, switching off, deleting, and the two status trees with their ordering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TAgentRegistry.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixObject.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TObjectTestModel.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {

// A kind that is never registered: its agents have no place in the class registry.
class TUnlistedKindPlugin : public TScriptedTestPlugin {
  OV_DECLARE_CLASS(TUnlistedKindPlugin, "TTavrixPlugin")

 public:
  TUnlistedKindPlugin() { SetTypeName("Unlisted"); }
};

namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTestTimeoutMs = 100;

class TObjectModuleNetworksTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }

  // A further host in network `network` (index) and group "own" with agents (status, active).
  TTavrixObject* AddHost(const char* name, uint32_t networkId,
                         std::initializer_list<std::pair<int, bool>> agents,
                         bool unlisted = false) {
    TRefPtr<TTavrixObject> object = m_model.Model().AddObject(name);
    object->SetNetworkId(networkId);
    object->SetOperatorGroupId(m_model.GroupId("own"));
    int n = 0;
    for (const auto& [status, active] : agents) {
      TRefPtr<TTavrixPlugin> agent;
      if (unlisted) {
        agent = MakeRef<TUnlistedKindPlugin>();
      } else {
        agent = MakeRef<TScriptedTestPlugin>();
      }
      agent->SetName(TString::Formatted("%s_%d", name, n++));
      EXPECT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
      TWriteGuard own(agent->GetLock());
      EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
      agent->SetStatus(static_cast<uint32_t>(status));
      agent->SetActive(active);
    }
    return object.Get();
  }

  uint32_t Net(int index) { return m_model.NetworkId(index); }

  // A record's children's values of one pair.
  static Names Children(const TPropertyRecord& record, const char* name) {
    Names values;
    for (int i = 0; i < record.GetChildCount(); ++i) {
      values.push_back(TObjectTestModel::Value(*record.GetChild(i), name));
    }
    return values;
  }
  static const TPropertyRecord* FindRecord(const TNameValueList& list, const char* name,
                                           const std::string& value) {
    for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
      if (TObjectTestModel::Value(list.GetRecords().GetAt(i), name) == value) {
        return &list.GetRecords().GetAt(i);
      }
    }
    return nullptr;
  }
  static TRefPtr<TPropertyRecord> FindChild(const TPropertyRecord& record, const char* name,
                                            const std::string& value) {
    for (int i = 0; i < record.GetChildCount(); ++i) {
      if (TObjectTestModel::Value(*record.GetChild(i), name) == value) return record.GetChild(i);
    }
    return TRefPtr<TPropertyRecord>();
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), kTestTimeoutMs};
};

TEST_F(TObjectModuleNetworksTest, StoreCreatesChangesAndMakesDefault) {
  TString error;
  const uint32_t firstDefault = Core().GetModel().GetObjectStore().GetDefaultNetworkId();
  ASSERT_TRUE(m_module.StoreNetwork(-1, "branch", "desc", true, true, "Cust", "a1", "a2", "ph",
                                    "fx", "cn", "ce", "cc", "add", error));
  TNameValueList list;
  ASSERT_TRUE(m_module.GetNetworkList(list, 0, error, 0));
  ASSERT_EQ(list.GetRecords().GetCount(), 4);
  const TPropertyRecord& made = list.GetRecords().GetAt(3);
  const uint32_t id =
      static_cast<uint32_t>(std::stoul(TObjectTestModel::Value(made, "network_id")));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetDefaultNetworkId(), id);
  EXPECT_NE(firstDefault, id);
  EXPECT_EQ(TObjectTestModel::Value(made, "network_default"), "1");

  TNameValueList values;
  ASSERT_TRUE(m_module.GetNetwork(values, id, error));
  const Names expected = {
      "branch", "desc", std::to_string(id), "1", "1", "Cust", "a1", "a2", "ph", "fx", "cn", "ce",
      "cc",     "add"};
  Names got;
  for (int i = 0; i < values.GetPairCount(); ++i) got.push_back(values.GetPair(i).GetValue().Str());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(values.GetPair(0).GetName().Str(), "network_name");
  EXPECT_EQ(values.GetPair(13).GetName().Str(), "network_customer_additional");

  // Changing a network with the flag cleared leaves the default where it is.
  ASSERT_TRUE(m_module.StoreNetwork(static_cast<int32_t>(Net(0)), "renamed", "", false, false, "",
                                    "", "", "", "", "", "", "", "", error));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetDefaultNetworkId(), id);
  TNameValueList first;
  ASSERT_TRUE(m_module.GetNetwork(first, Net(0), error));
  TString name, active;
  first.GetValue("network_name", &name);
  first.GetValue("network_active", &active);
  EXPECT_EQ(name.Str(), "renamed");
  EXPECT_EQ(active.Str(), "0");

  EXPECT_FALSE(m_module.StoreNetwork(999999, "x", "", true, false, "", "", "", "", "", "", "", "",
                                     "", error));
  EXPECT_EQ(error.Str(), "Network has been deleted");
}

TEST_F(TObjectModuleNetworksTest, NetworkListModes) {
  TString error;
  TNameValueList all;
  ASSERT_TRUE(m_module.GetNetworkList(all, 0, error, 0));
  EXPECT_EQ(TObjectTestModel::Column(all, "network_name"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(TObjectTestModel::Column(all, "network_active"), (Names{"1", "1", "0"}));
  TNameValueList off;
  ASSERT_TRUE(m_module.GetNetworkList(off, 0, error, 1));
  EXPECT_EQ(TObjectTestModel::Column(off, "network_name"), (Names{"net3"}));
  ASSERT_TRUE(m_module.ActivateNetwork(Net(2), error));
  TNameValueList none;
  ASSERT_TRUE(m_module.GetNetworkList(none, 0, error, 1));
  EXPECT_EQ(none.GetRecords().GetCount(), 0);
}

TEST_F(TObjectModuleNetworksTest, DeleteRefusalsAndMove) {
  TString error;
  // net1 is the default (the first network added).
  ASSERT_EQ(Core().GetModel().GetObjectStore().GetDefaultNetworkId(), Net(0));
  EXPECT_FALSE(m_module.CanDeleteNetwork(Net(0), error));
  EXPECT_EQ(error.Str(), "Illegal to remove the default network");
  EXPECT_FALSE(m_module.CanDeleteNetwork(424242, error));
  EXPECT_EQ(error.Str(), "Network has been deleted");
  error = TString();
  EXPECT_TRUE(m_module.CanDeleteNetwork(Net(1), error));
  EXPECT_TRUE(error.IsEmpty());

  // Made default after the confirm page asked: the delete refuses it itself.
  Core().GetModel().GetObjectStore().SetDefaultNetworkId(Net(1));
  EXPECT_FALSE(m_module.DeleteNetwork(Net(1), error));
  EXPECT_EQ(error.Str(), "Illegal to remove the default network");
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetNetworkCount(), 3);
  Core().GetModel().GetObjectStore().SetDefaultNetworkId(Net(0));

  ASSERT_TRUE(m_module.DeleteNetwork(Net(1), error));
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetNetworkCount(), 2);
  EXPECT_EQ(m_model.Object("maint")->GetNetworkId(), Net(0));
  EXPECT_EQ(m_model.Object("maint")->GetAgentCount(), 2);
  EXPECT_EQ(m_model.Object("lost")->GetNetworkId(), Net(2));
  EXPECT_FALSE(m_module.DeleteNetwork(Net(1), error));
  EXPECT_EQ(error.Str(), "Network has been deleted");

  ASSERT_TRUE(m_module.DeleteNetwork(Net(2), error));
  EXPECT_EQ(m_model.Object("lost")->GetNetworkId(), Net(0));
  // The only network left, also the default: the last-network text comes first.
  EXPECT_FALSE(m_module.CanDeleteNetwork(Net(0), error));
  EXPECT_EQ(error.Str(), "Illegal to remove the last network");
  EXPECT_FALSE(m_module.DeleteNetwork(Net(0), error));
  EXPECT_EQ(error.Str(), "Illegal to remove the last network");
}

TEST_F(TObjectModuleNetworksTest, SwitchingOffMarksAGapInThatNetworksObjectsOnly) {
  TString error;
  TCallRecorder& recorder = m_model.Model().Recorder();
  recorder.Clear();
  // net2 holds maint (m_alarm, m_off); net1 holds alpha and dark.
  ASSERT_TRUE(m_module.ActivateNetwork(Net(1), error));
  EXPECT_FALSE(Core().GetModel().GetObjectStore().FindNetwork(Net(1))->IsActive());
  const std::string marker = " " + std::to_string(static_cast<int>(TStatisticsParameter::kNoValue));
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
  EXPECT_GT(gapsOf("m_alarm"), 0);
  EXPECT_GT(gapsOf("m_off"), 0);
  for (const char* other : {"a_ok", "a_alarm", "d_ok", "l_fail"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(gapsOf(other), 0);
  }
  // Switching on again marks nothing.
  recorder.Clear();
  ASSERT_TRUE(m_module.ActivateNetwork(Net(1), error));
  EXPECT_TRUE(Core().GetModel().GetObjectStore().FindNetwork(Net(1))->IsActive());
  EXPECT_EQ(gapsOf("m_alarm"), 0);
  EXPECT_FALSE(m_module.ActivateNetwork(777777, error));
  EXPECT_EQ(error.Str(), "Network has been deleted");
}

TEST_F(TObjectModuleNetworksTest, NetworkTreeOrderAndRollUp) {
  AddHost("quiet", Net(1), {{3, false}, {2, false}});
  AddHost("bare", Net(1), {});
  AddHost("sleepy", Net(1), {{1, true}, {3, false}});
  TNameValueList result;
  TString error;
  ASSERT_TRUE(m_module.GetNetworkObjectList(result, "", false, 0, error, 0));
  // net1 and net2 in alarm, by name; net3 failed.
  EXPECT_EQ(TObjectTestModel::Column(result, "network_name"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "network_status"), (Names{"3", "3", "2"}));
  EXPECT_EQ(TObjectTestModel::Column(result, "network_active"), (Names{"1", "1", "0"}));
  const TPropertyRecord& net1 = result.GetRecords().GetAt(0);
  EXPECT_EQ(Children(net1, "object_name"), (Names{"alpha", "dark"}));
  const TPropertyRecord& net2 = result.GetRecords().GetAt(1);
  // Only active agents count: quiet and sleepy are Ok, after the alarm of maint.
  EXPECT_EQ(Children(net2, "object_name"), (Names{"maint", "bare", "quiet", "sleepy"}));
  EXPECT_EQ(Children(net2, "object_status"), (Names{"3", "1", "1", "1"}));
  const TRefPtr<TPropertyRecord> alpha = net1.GetChild(0);
  EXPECT_EQ(Children(*alpha, "agent_name"), (Names{"a_alarm", "a_fail", "a_off", "a_ok", "third"}));
  EXPECT_EQ(Children(*alpha, "agent_typename"),
            (Names{"Scripted", "Scripted", "Scripted", "Scripted", "Third"}));
  EXPECT_EQ(TObjectTestModel::Value(*alpha->GetChild(0), "agent_icon"), "sym_test.gif");
  EXPECT_EQ(TObjectTestModel::Value(*alpha, "object_maintenance"), "0");
  EXPECT_EQ(TObjectTestModel::Value(*net2.GetChild(0), "object_maintenance"), "1");
  EXPECT_EQ(TObjectTestModel::Value(*net1.GetChild(1), "object_active"), "0");

  const TRefPtr<TPropertyRecord> quiet = FindChild(net2, "object_name", "quiet");
  const TRefPtr<TPropertyRecord> bare = FindChild(net2, "object_name", "bare");
  ASSERT_TRUE(quiet && bare);
  EXPECT_EQ(TObjectTestModel::Value(*quiet, "everything_deactivated"), "1");
  EXPECT_EQ(bare->FindNth("everything_deactivated", 0), nullptr);
  EXPECT_EQ(bare->GetChildCount(), 0);
  EXPECT_EQ(alpha->FindNth("everything_deactivated", 0), nullptr);
}

TEST_F(TObjectModuleNetworksTest, InfoCountsSwitchedOffAgents) {
  AddHost("sleepy", Net(1), {{1, true}, {3, false}});
  TNameValueList info;
  TString error;
  ASSERT_TRUE(m_module.GetNetworkInfo(info, "", false, Net(1), error));
  EXPECT_EQ(TObjectTestModel::Column(info, "object_name"), (Names{"maint", "sleepy"}));
  EXPECT_EQ(TObjectTestModel::Column(info, "object_status"), (Names{"3", "3"}));
  TString status;
  info.GetValue("network_status", &status);
  EXPECT_EQ(status.Str(), "3");

  TNameValueList net1;
  ASSERT_TRUE(m_module.GetNetworkInfo(net1, "", false, Net(0), error));
  EXPECT_EQ(TObjectTestModel::Column(net1, "object_name"), (Names{"alpha", "dark"}));
  EXPECT_EQ(TObjectTestModel::Column(net1, "object_destination").size(), 2u);
  TString isDefault;
  net1.GetValue("network_default", &isDefault);
  EXPECT_EQ(isDefault.Str(), "1");

  // The tree counts only sleepy's active agent.
  TNameValueList tree;
  ASSERT_TRUE(m_module.GetNetworkObjectList(tree, "", false, 0, error, 0));
  const TPropertyRecord* net2 = FindRecord(tree, "network_name", "net2");
  ASSERT_NE(net2, nullptr);
  EXPECT_EQ(TObjectTestModel::Value(*FindChild(*net2, "object_name", "sleepy"), "object_status"),
            "1");

  EXPECT_FALSE(m_module.GetNetworkInfo(info, "", false, 5555, error));
  EXPECT_EQ(error.Str(), "Network has been deleted");
}

// Folded networks get no object rows and folded objects no agent rows, but each keeps what
// its own line shows (status, counts, flags), equal to the open tree's.
TEST_F(TObjectModuleNetworksTest, FoldedNodesGetTheirSummaryWithoutChildren) {
  TString error;
  TNameValueList open;
  ASSERT_TRUE(m_module.GetNetworkObjectList(open, "", false, 0, error, 0));
  const TPropertyRecord* net2 = FindRecord(open, "network_name", "net2");
  ASSERT_NE(net2, nullptr);
  const uint32_t foldedNetwork = static_cast<uint32_t>(net2->GetInt("network_id"));
  const TPropertyRecord* net1 = FindRecord(open, "network_name", "net1");
  ASSERT_NE(net1, nullptr);
  const TRefPtr<TPropertyRecord> alpha = FindChild(*net1, "object_name", "alpha");
  ASSERT_TRUE(alpha);
  const uint32_t foldedObject = static_cast<uint32_t>(alpha->GetInt("object_id"));
  TNameValueList folded;
  ASSERT_TRUE(m_module.GetNetworkObjectList(folded, "", false, 0, error, 0, [&](uint32_t id) {
    return id != foldedNetwork && id != foldedObject;
  }));
  ASSERT_EQ(folded.GetRecords().GetCount(), open.GetRecords().GetCount());
  for (int n = 0; n < open.GetRecords().GetCount(); ++n) {
    const TPropertyRecord& a = open.GetRecords().GetAt(n);
    const TPropertyRecord& b = folded.GetRecords().GetAt(n);
    SCOPED_TRACE(TObjectTestModel::Value(a, "network_name"));
    for (const char* name : {"network_id", "network_name", "network_status", "objects_count"}) {
      EXPECT_EQ(TObjectTestModel::Value(b, name), TObjectTestModel::Value(a, name)) << name;
    }
    if (static_cast<uint32_t>(a.GetInt("network_id")) == foldedNetwork) {
      EXPECT_GT(a.GetChildCount(), 0);
      EXPECT_EQ(b.GetChildCount(), 0);
      continue;
    }
    ASSERT_EQ(b.GetChildCount(), a.GetChildCount());
    for (int o = 0; o < a.GetChildCount(); ++o) {
      const TPropertyRecord& objectA = *a.GetChild(o);
      const TPropertyRecord& objectB = *b.GetChild(o);
      for (const char* name : {"object_name", "object_status", "agents_count"}) {
        EXPECT_EQ(TObjectTestModel::Value(objectB, name), TObjectTestModel::Value(objectA, name))
            << name;
      }
      EXPECT_EQ(objectB.FindNth("everything_deactivated", 0) != nullptr,
                objectA.FindNth("everything_deactivated", 0) != nullptr);
      const bool isFolded = static_cast<uint32_t>(objectA.GetInt("object_id")) == foldedObject;
      EXPECT_EQ(objectB.GetChildCount(), isFolded ? 0 : objectA.GetChildCount());
    }
  }
  EXPECT_GT(alpha->GetChildCount(), 0);
}

TEST_F(TObjectModuleNetworksTest, OwnObjectsOnly) {
  TString error;
  // A fourth network with no object at all.
  ASSERT_TRUE(m_module.StoreNetwork(-1, "empty", "", true, false, "", "", "", "", "", "", "", "",
                                    "", error));
  TNameValueList tree;
  ASSERT_TRUE(m_module.GetNetworkObjectList(tree, "own", true, 0, error, 0));
  // net3 holds only "other"'s host: gone. "empty" stays, without children.
  EXPECT_EQ(TObjectTestModel::Column(tree, "network_name"), (Names{"net1", "net2", "empty"}));
  EXPECT_EQ(Children(tree.GetRecords().GetAt(0), "object_name"), (Names{"alpha"}));
  EXPECT_EQ(tree.GetRecords().GetAt(2).GetChildCount(), 0);

  TNameValueList info;
  ASSERT_TRUE(m_module.GetNetworkInfo(info, "own", true, Net(0), error));
  EXPECT_EQ(TObjectTestModel::Column(info, "object_name"), (Names{"alpha"}));

  TNameValueList types;
  ASSERT_TRUE(m_module.GetNetworksByAgentType(types, "own", true, 0, error, 0));
  EXPECT_EQ(TObjectTestModel::Column(types, "type_name"), (Names{"Scripted", "Third"}));

  for (auto* call : {+[](TObjectModule&m, TNameValueList&r, TString&e) {
                       return m.GetNetworkObjectList(r, "nobody", true, 0, e, 0);
                     },
                     +[](TObjectModule&m, TNameValueList&r, TString&e) {
                       return m.GetNetworksByAgentType(r, "nobody", true, 0, e, 0);
                     }}) {
    TNameValueList r;
    TString e;
    EXPECT_FALSE(call(m_module, r, e));
    EXPECT_EQ(e.Str(), "Failed to find user information");
  }
}

TEST_F(TObjectModuleNetworksTest, TypeTreeOrderKindsAndFlags) {
  AddHost("odd", Net(0), {{1, true}}, true);
  // Every "Second" agent on a host under maintenance; every "Third" agent in a network
  // that is switched off.
  m_model.Object("dark")->SetInMaintenance(true);
  TString error;
  ASSERT_TRUE(m_module.ActivateNetwork(Net(0), error));  // net1 off: alpha (third) and dark
  TNameValueList types;
  ASSERT_TRUE(m_module.GetNetworksByAgentType(types, "", false, 0, error, 0));
  // Scripted: alarm (m_alarm in net2); the rest Ok by name.
  EXPECT_EQ(TObjectTestModel::Column(types, "type_name"),
            (Names{"Scripted", "Second", "Third", "Unlisted"}));
  EXPECT_EQ(TObjectTestModel::Column(types, "type_status"), (Names{"3", "1", "1", "1"}));
  const std::string secondId =
      std::to_string(TAgentRegistry::GetKindNumber(GetClassRegistry(), "TSecondKindPlugin"));
  EXPECT_EQ(TObjectTestModel::Column(types, "type_id")[1], secondId);
  EXPECT_NE(secondId, "-1");
  EXPECT_EQ(TObjectTestModel::Column(types, "type_id")[3], "-1");

  const TPropertyRecord& scripted = types.GetRecords().GetAt(0);
  EXPECT_EQ(Children(scripted, "network_name"), (Names{"net1", "net2", "net3"}));
  EXPECT_EQ(Children(scripted, "network_status"), (Names{"3", "3", "2"}));
  EXPECT_EQ(Children(scripted, "network_active"), (Names{"0", "1", "0"}));
  const TRefPtr<TPropertyRecord> net2 = scripted.GetChild(1);
  EXPECT_EQ(Children(*net2, "agent_name"), (Names{"m_alarm", "m_off"}));
  EXPECT_EQ(Children(*net2, "agent_parentname"), (Names{"maint", "maint"}));
  EXPECT_EQ(Children(*net2, "agent_parentmaintenance"), (Names{"1", "1"}));
  EXPECT_EQ(scripted.FindNth("everything_deactivated", 0), nullptr);
  EXPECT_EQ(scripted.FindNth("everything_maintenance", 0), nullptr);

  const TPropertyRecord& second = types.GetRecords().GetAt(1);
  EXPECT_EQ(TObjectTestModel::Value(second, "everything_maintenance"), "1");
  EXPECT_EQ(TObjectTestModel::Value(second, "everything_deactivated"), "1");
  const TPropertyRecord& third = types.GetRecords().GetAt(2);
  EXPECT_EQ(TObjectTestModel::Value(third, "everything_deactivated"), "1");
  EXPECT_EQ(third.FindNth("everything_maintenance", 0), nullptr);
  EXPECT_EQ(TObjectTestModel::Value(*third.GetChild(0), "network_active"), "0");
}

TEST_F(TObjectModuleNetworksTest, ObjectOfAMissingNetworkIsLeftOut) {
  TTavrixObject* stray = AddHost("stray", 31337, {{3, true}});
  (void)stray;
  TNameValueList tree;
  TString error;
  ASSERT_TRUE(m_module.GetNetworkObjectList(tree, "", false, 0, error, 0));
  EXPECT_EQ(TObjectTestModel::Column(tree, "network_name"), (Names{"net1", "net2", "net3"}));
  for (int i = 0; i < tree.GetRecords().GetCount(); ++i) {
    EXPECT_EQ(FindChild(tree.GetRecords().GetAt(i), "object_name", "stray").Get(), nullptr);
  }
  TNameValueList types;
  ASSERT_TRUE(m_module.GetNetworksByAgentType(types, "", false, 0, error, 0));
  const TPropertyRecord* scripted = FindRecord(types, "type_name", "Scripted");
  ASSERT_NE(scripted, nullptr);
  EXPECT_EQ(Children(*scripted, "network_name"), (Names{"net1", "net2", "net3"}));
}

TEST_F(TObjectModuleNetworksTest, ModelLockHeldElsewhere) {
  THeldLock held(Core().GetModel().GetObjectStore().GetLock());
  TString error;
  TNameValueList result;
  EXPECT_FALSE(m_module.GetNetworkObjectList(result, "", false, 0, error, 0));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  error = TString();
  EXPECT_FALSE(m_module.DeleteNetwork(Net(1), error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
  error = TString();
  EXPECT_FALSE(
      m_module.StoreNetwork(-1, "x", "", true, false, "", "", "", "", "", "", "", "", "", error));
  EXPECT_EQ(error.Str(), TObjectModule::kLocked);
}

}  // namespace
}  // namespace ov
