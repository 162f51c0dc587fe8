// Test helper of the object module: a manager (TModelTestCore) with three networks, four hosts
// and agents in every state, two operator groups with an operator each, and two agent kinds
// of its own beside the scripted ones. One test thread builds it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TNameValueList.h"
#include "foundation/TWriteGuard.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {

// Two kinds with short type names of their own, so that a kind can be hidden from an operator.
class TSecondKindPlugin : public TScriptedTestPlugin {
  OV_DECLARE_CLASS(TSecondKindPlugin, "TTavrixPlugin")

 public:
  TSecondKindPlugin() { SetTypeName("Second"); }
};

class TThirdKindPlugin : public TScriptedTestPlugin {
  OV_DECLARE_CLASS(TThirdKindPlugin, "TTavrixPlugin")

 public:
  TThirdKindPlugin() { SetTypeName("Third"); }
};

class TObjectTestModel {
 public:
  // Hosts (object, network, group, flags) and their agents (name, kind, status, active):
  //   alpha  network 1 (on)        group A  a_ok 1, a_fail 2, a_alarm 3, a_off 1 (off), third 1
  //   maint  network 2 (on)        group A  in maintenance: m_alarm 3, m_off 1 (off)
  //   dark   network 1 (on)        group B  switched off: d_ok 1, second 1
  //   lost   network 3 (off)       group B  l_fail 2
  // Operator "own" (rights 0x80) is in group A, "other" in group B.
  TObjectTestModel() : TObjectTestModel(TModelTestCore::TOptions{}) {}
  // With the manager's options (a fake clock, for instance).
  explicit TObjectTestModel(TModelTestCore::TOptions options) : m_core(options) {
    static bool registered = [] {
      GetClassRegistry().Register(TSecondKindPlugin::ClassRecord());
      GetClassRegistry().Register(TThirdKindPlugin::ClassRecord());
      return true;
    }();
    (void)registered;
    TTavrixCore& core = m_core.Core();
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      for (int i = 0; i < 3; ++i) {
        TRefPtr<TNetwork> network = MakeRef<TNetwork>();
        network->SetName(TString::Formatted("net%d", i + 1));
        network->SetActive(i != 2);
        EXPECT_TRUE(core.GetModel().GetObjectStore().AddNetwork(network.Get()));
        m_networks.push_back(network->GetId());
      }
    }
    {
      TListLocks locks(core.GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                             {TListLocks::kOperatorGroups, TListLocks::kWrite}});
      EXPECT_TRUE(locks.Lock(TTavrixCore::kLockTimeoutMs));
      for (const char* name : {"own", "other"}) {
        TRefPtr<TOperator> op = MakeRef<TOperator>();
        op->SetUserName(name);
        op->SetRights(0x80 | 0x800 | 0x20);
        EXPECT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
        TRefPtr<TOperatorGroup> group = MakeRef<TOperatorGroup>();
        group->SetName(name);
        group->AddOperatorId(op->GetId());
        EXPECT_TRUE(core.GetModel().GetOperatorStore().AddOperatorGroup(group.Get()));
        m_groups[name] = group->GetId();
      }
    }
    AddHost("alpha", 0, "own", {{"a_ok", 1, true}, {"a_fail", 2, true}, {"a_alarm", 3, true},
                                {"a_off", 1, false}, {"third", 1, true, 3}});
    AddHost("maint", 1, "own", {{"m_alarm", 3, true}, {"m_off", 1, false}});
    AddHost("dark", 0, "other", {{"d_ok", 1, true}, {"second", 1, true, 2}});
    AddHost("lost", 2, "other", {{"l_fail", 2, true}});
    Object("maint")->SetInMaintenance(true);
    Object("dark")->SetActive(false);
  }

  TTavrixCore& Core() { return m_core.Core(); }
  TModelTestCore& Model() { return m_core; }
  TTavrixObject* Object(const std::string& name) { return m_objects.at(name).Get(); }
  TTavrixPlugin* Agent(const std::string& name) { return m_agents.at(name).Get(); }
  uint32_t AgentId(const std::string& name) { return Agent(name)->GetId(); }
  uint32_t GroupId(const std::string& name) { return m_groups.at(name); }
  uint32_t NetworkId(int index) { return m_networks.at(static_cast<size_t>(index)); }

  // The values of one pair over the records, in their order.
  static std::vector<std::string> Column(const TNameValueList& list, const char* name) {
    std::vector<std::string> values;
    for (int i = 0; i < list.GetRecords().GetCount(); ++i) {
      TString value;
      list.GetRecords().GetAt(i).GetValue(name, &value);
      values.push_back(value.Str());
    }
    return values;
  }
  static std::string Value(const TPropertyRecord& record, const char* name) {
    TString value;
    record.GetValue(name, &value);
    return value.Str();
  }
  // The last pair of that name (a list's own pair after an agent's pair of the same name).
  static std::string LastValue(const TPropertyRecord& record, const char* name) {
    const TNameValue* last = nullptr;
    for (int n = 0; const TNameValue* pair = record.FindNth(name, n); ++n) last = pair;
    return last != nullptr ? last->GetValue().Str() : std::string();
  }

  // A host further to the ones above (network by index, group by name), with its agents.
  struct TAgentSpec {
    const char* name;
    uint32_t status;
    bool active;
    int kind = 1;  // 1 scripted, 2 second, 3 third
  };
  void AddHost(const char* name, int network, const char* group,
               std::initializer_list<TAgentSpec> agents) {
    TRefPtr<TTavrixObject> object = m_core.AddObject(name);
    object->SetNetworkId(NetworkId(network));
    object->SetOperatorGroupId(GroupId(group));
    for (const TAgentSpec& spec : agents) {
      TRefPtr<TTavrixPlugin> agent;
      if (spec.kind == 2) {
        agent = MakeRef<TSecondKindPlugin>();
      } else if (spec.kind == 3) {
        agent = MakeRef<TThirdKindPlugin>();
      } else {
        agent = MakeRef<TScriptedTestPlugin>();
      }
      agent->SetName(spec.name);
      EXPECT_TRUE(m_core.Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
      TWriteGuard own(agent->GetLock());
      EXPECT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
      agent->SetStatus(spec.status);
      agent->SetActive(spec.active);
      m_agents[spec.name] = agent;
    }
    m_objects[name] = object;
  }

 private:
  TModelTestCore m_core;
  std::vector<uint32_t> m_networks;
  std::map<std::string, uint32_t> m_groups;
  std::map<std::string, TRefPtr<TTavrixObject>> m_objects;
  std::map<std::string, TRefPtr<TTavrixPlugin>> m_agents;
};

}  // namespace ov
