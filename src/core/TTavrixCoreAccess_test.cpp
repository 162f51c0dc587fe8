// The access questions the web server asks before it shows an operator an agent or another
// operator; every own-objects check of the pages rests on them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"

namespace ov {
namespace {

class TTavrixCoreAccessTest : public ::testing::Test {
 protected:
  TTavrixCore& Core() { return m_model.Core(); }

  // The agent of that id, looked up under the objects lock.
  TRefPtr<TTavrixPlugin> Agent(uint32_t id) {
    TReadGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    return Core().GetModel().GetObjectStore().FindPlugin(id);
  }

  uint32_t AddOperator(const char* login) { return m_model.AddOperator(login); }

  uint32_t AddGroup(const char* name, std::initializer_list<uint32_t> members) {
    return m_model.AddOperatorGroup(name, members);
  }

  // An object of the group with agents of the given names; their ids in `agentIds`.
  void AddObject(const char* name, uint32_t groupId, std::initializer_list<const char*> agents,
                 std::vector<uint32_t>& agentIds) {
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetName(name);
    object->SetOperatorGroupId(groupId);
    {
      TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
      ASSERT_TRUE(Core().GetModel().GetObjectStore().AddNewObject(object.Get()));
    }
    for (const char* agentName : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      ASSERT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
      agentIds.push_back(agent->GetId());
    }
  }

  void SetUp() override {
    m_ann = AddOperator("ann");
    m_bob = AddOperator("bob");
    m_cid = AddOperator("cid");
    m_loner = AddOperator("loner");
    m_red = AddGroup("Red", {m_ann, m_bob});
    m_blue = AddGroup("Blue", {m_bob, m_cid, m_ann});
    AddObject("router", m_red, {"ping", "http"}, m_redAgents);
    AddObject("printer", m_blue, {"snmp"}, m_blueAgents);
    AddObject("orphan", 0, {"disk"}, m_orphanAgents);
  }

  TModelTestCore m_model;
  uint32_t m_ann = 0, m_bob = 0, m_cid = 0, m_loner = 0;
  uint32_t m_red = 0, m_blue = 0;
  std::vector<uint32_t> m_redAgents, m_blueAgents, m_orphanAgents;
};

TEST_F(TTavrixCoreAccessTest, UserMayAccessAgent) {
  const struct {
    const char* name;
    uint32_t agentId;
    const char* login;
    bool allowed;
  } kCases[] = {
      {"member of the object's group", m_redAgents[1], "ann", true},
      {"member of both groups", m_blueAgents[0], "ann", true},
      {"not in the object's group", m_redAgents[0], "cid", false},
      {"operator in no group", m_redAgents[0], "loner", false},
      {"missing operator", m_redAgents[0], "nobody", false},
      {"login differs in case", m_redAgents[0], "Ann", false},
      {"null login", m_redAgents[0], nullptr, false},
      {"object of no group", m_orphanAgents[0], "ann", false},
      {"missing agent", 0xFFFFFF00u, "ann", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Core().GetModel().UserMayAccessAgent(c.agentId, c.login), c.allowed);
  }
}

TEST_F(TTavrixCoreAccessTest, OperatorsShareGroup) {
  const struct {
    const char* name;
    const char* login;
    uint32_t operatorId;
    bool shared;
  } kCases[] = {
      {"same group", "ann", m_bob, true},
      {"second group only", "cid", m_ann, true},
      {"no common group", "loner", m_ann, false},
      {"operator with itself", "ann", m_ann, true},
      {"missing login", "nobody", m_ann, false},
      {"missing id", "ann", 0xFFFFFF00u, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Core().GetModel().OperatorsShareGroup(c.login, c.operatorId), c.shared);
  }
}

TEST_F(TTavrixCoreAccessTest, GetAgentsOfOperator) {
  const struct {
    const char* login;
    bool found;
    std::vector<uint32_t> agents;
  } kCases[] = {
      {"ann", true, {m_redAgents[0], m_redAgents[1], m_blueAgents[0]}},
      {"cid", true, {m_blueAgents[0]}},
      {"loner", true, {}},
      {"nobody", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login);
    TPtrArray<TRefPtr<TTavrixPlugin>> agents;
    EXPECT_EQ(Core().GetModel().GetAgentsOfOperator(c.login, agents), c.found);
    std::vector<uint32_t> ids;
    for (const TRefPtr<TTavrixPlugin>& agent : agents) ids.push_back(agent->GetId());
    EXPECT_EQ(ids, c.agents);
  }
}

TEST_F(TTavrixCoreAccessTest, GetOperatorsSharingGroupsListsSelfFirstAndOncePerGroup) {
  const struct {
    const char* login;
    bool found;
    std::vector<uint32_t> operators;
  } kCases[] = {
      // Red: ann, bob; Blue: bob, cid, ann. bob shares both groups with ann.
      {"ann", true, {m_ann, m_bob, m_bob, m_cid}},
      {"cid", true, {m_cid, m_bob, m_ann}},
      {"loner", true, {m_loner}},
      {"nobody", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login);
    TPtrArray<TRefPtr<TOperator>> operators;
    EXPECT_EQ(Core().GetModel().GetOperatorsSharingGroups(c.login, operators), c.found);
    std::vector<uint32_t> ids;
    for (const TRefPtr<TOperator>& op : operators) ids.push_back(op->GetId());
    EXPECT_EQ(ids, c.operators);
  }
}

// The tick and the test threads read the in-tree flag under the agent's own lock while the
// group repair runs; the repair changes it under that lock too (the thread sanitizer run
// checks).
TEST_F(TTavrixCoreAccessTest, GroupRepairChangesTheTreeFlagUnderTheAgentLock) {
  const TRefPtr<TTavrixPlugin> agent = Agent(m_orphanAgents[0]);
  ASSERT_TRUE(agent);
  agent->SetInDependencyTree(true);
  Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      TReadGuard own(agent->GetLock());
      if (own.Lock(TTavrixCore::kLockTimeoutMs) && agent->IsInDependencyTree()) ++reads;
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  {
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().ValidateGroup();
  }
  stop = true;
  reader.join();
  TReadGuard own(agent->GetLock());
  ASSERT_TRUE(own.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_FALSE(agent->IsInDependencyTree());
}

TEST_F(TTavrixCoreAccessTest, ValidateGroupRepairsObjectsAndTreeFlags) {
  const TRefPtr<TTavrixPlugin> orphanAgent = Agent(m_orphanAgents[0]);
  ASSERT_TRUE(orphanAgent);
  orphanAgent->SetInDependencyTree(true);
  // A tree holds the first router agent: its flag stays.
  const TRefPtr<TTavrixPlugin> treeAgent = Agent(m_redAgents[0]);
  treeAgent->SetInDependencyTree(true);
  {
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
    level->AddNode(MakeRef<TDependencyNode>(1, 0, m_redAgents[0]).Get());
    tree->AddLevel(level.Get());
    TWriteGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  }
  Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  {
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(objects.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().ValidateGroup();
  }
  // The object of group 0 (no such group) now belongs to the default group; no tree holds
  // the agent, so the tick tests it again.
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(2)->GetOperatorGroupId(), m_blue);
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(0)->GetOperatorGroupId(), m_red);
  EXPECT_FALSE(orphanAgent->IsInDependencyTree());
  EXPECT_TRUE(treeAgent->IsInDependencyTree());
  EXPECT_TRUE(Core().GetModel().UserMayAccessAgent(m_orphanAgents[0], "cid"));
  // The default group existed: nothing was created.
  EXPECT_EQ(Core().GetModel().GetOperatorStore().GetOperatorGroupCount(), 2);
}

TEST_F(TTavrixCoreAccessTest, DeletedGroupsObjectsMoveToTheDefaultGroup) {
  Core().GetModel().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  {
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().DeleteOperatorGroup(m_red);
  }
  EXPECT_EQ(Core().GetModel().GetObjectStore().GetObject(0)->GetOperatorGroupId(), m_blue);
  EXPECT_TRUE(Core().GetModel().UserMayAccessAgent(m_redAgents[0], "cid"));
  EXPECT_EQ(m_model.CountMessage("Operator group Red deleted"), 1);
}

TEST_F(TTavrixCoreAccessTest, QuestionsRunWhileOperatorsAndGroupsChange) {
  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  std::thread asker([&] {
    while (!stop) {
      Core().GetModel().UserMayAccessAgent(m_redAgents[0], "ann");
      Core().GetModel().OperatorsShareGroup("ann", m_bob);
      TPtrArray<TRefPtr<TTavrixPlugin>> agents;
      Core().GetModel().GetAgentsOfOperator("bob", agents);
      TPtrArray<TRefPtr<TOperator>> operators;
      Core().GetModel().GetOperatorsSharingGroups("ann", operators);
      ++answers;
    }
  });
  for (int round = 0; round < 20; ++round) {
    const uint32_t temp = AddOperator(("temp" + std::to_string(round)).c_str());
    const uint32_t group = AddGroup("Temp", {temp, m_ann});
    TWriteGuard operators(Core().GetModel().GetOperatorStore().GetOperatorLock());
    TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().DeleteOperator(temp);
    Core().GetModel().DeleteOperatorGroup(group);
  }
  while (answers < 5) std::this_thread::yield();
  stop = true;
  asker.join();
  EXPECT_TRUE(Core().GetModel().UserMayAccessAgent(m_redAgents[0], "ann"));
}

TEST_F(TTavrixCoreAccessTest, LockNotHadAnswersFalse) {
  TWriteGuard groups(Core().GetModel().GetOperatorStore().GetOperatorGroupLock());
  ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
  // Asked from another thread, so the held lock is waited for (and not had) there.
  bool allowed = true;
  std::thread asker([&] { allowed = Core().GetModel().UserMayAccessAgent(m_redAgents[0], "ann"); });
  asker.join();
  EXPECT_FALSE(allowed);
}

}  // namespace
}  // namespace ov
