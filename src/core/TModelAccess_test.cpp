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
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TTempDir.h"
#include "testing/TTestModel.h"

namespace ov {
namespace {

class TModelAccessTest : public ::testing::Test {
 protected:
  TModel& Model() { return m_model.Get(); }

  // The agent of that id, looked up under the objects lock.
  TRefPtr<TTavrixPlugin> Agent(uint32_t id) {
    TReadGuard objects(Model().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(TModel::kLockTimeoutMs));
    return Model().GetObjectStore().FindPlugin(id);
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
      TWriteGuard objects(Model().GetObjectStore().GetLock());
      ASSERT_TRUE(objects.Lock(TModel::kLockTimeoutMs));
      ASSERT_TRUE(Model().GetObjectStore().AddNewObject(object.Get()));
    }
    for (const char* agentName : agents) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      agent->SetName(agentName);
      ASSERT_TRUE(Model().GetObjectStore().TestObject(object.Get(), agent.Get()));
      agentIds.push_back(agent->GetId());
    }
  }

  void SetUp() override {
    // A default group made again reads jelm.dat from here, not from the test's folder.
    m_model.GetContext().SetRootFolder(m_root.Path() + "/");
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

  TTempDir m_root;
  TTestModel m_model;
  uint32_t m_ann = 0, m_bob = 0, m_cid = 0, m_loner = 0;
  uint32_t m_red = 0, m_blue = 0;
  std::vector<uint32_t> m_redAgents, m_blueAgents, m_orphanAgents;
};

TEST_F(TModelAccessTest, UserMayAccessAgent) {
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
    EXPECT_EQ(Model().UserMayAccessAgent(c.agentId, c.login), c.allowed);
  }
}

TEST_F(TModelAccessTest, OperatorsShareGroup) {
  const struct {
    const char* name;
    const char* login;
    uint32_t operatorId;
    bool shared;
  } kCases[] = {
      {"same group", "ann", m_bob, true},         {"second group only", "cid", m_ann, true},
      {"no common group", "loner", m_ann, false}, {"operator with itself", "ann", m_ann, true},
      {"missing login", "nobody", m_ann, false},  {"missing id", "ann", 0xFFFFFF00u, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Model().OperatorsShareGroup(c.login, c.operatorId), c.shared);
  }
}

TEST_F(TModelAccessTest, GetAgentsOfOperator) {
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
    EXPECT_EQ(Model().GetAgentsOfOperator(c.login, agents), c.found);
    std::vector<uint32_t> ids;
    for (const TRefPtr<TTavrixPlugin>& agent : agents) ids.push_back(agent->GetId());
    EXPECT_EQ(ids, c.agents);
  }
}

TEST_F(TModelAccessTest, GetOperatorsSharingGroupsListsSelfFirstAndOncePerGroup) {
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
    EXPECT_EQ(Model().GetOperatorsSharingGroups(c.login, operators), c.found);
    std::vector<uint32_t> ids;
    for (const TRefPtr<TOperator>& op : operators) ids.push_back(op->GetId());
    EXPECT_EQ(ids, c.operators);
  }
}

// The tick and the test threads read the in-tree flag under the agent's own lock while the
// group repair runs; the repair changes it under that lock too (the thread sanitizer run
// checks).
TEST_F(TModelAccessTest, GroupRepairChangesTheTreeFlagUnderTheAgentLock) {
  const TRefPtr<TTavrixPlugin> agent = Agent(m_orphanAgents[0]);
  ASSERT_TRUE(agent);
  agent->SetInDependencyTree(true);
  Model().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      TReadGuard own(agent->GetLock());
      if (own.Lock(TModel::kLockTimeoutMs) && agent->IsInDependencyTree()) ++reads;
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  {
    TWriteGuard groups(Model().GetOperatorStore().GetOperatorGroupLock());
    TWriteGuard objects(Model().GetObjectStore().GetLock());
    TReadGuard trees(Model().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
    EXPECT_TRUE(objects.Lock(TModel::kLockTimeoutMs));
    EXPECT_TRUE(trees.Lock(TModel::kLockTimeoutMs));
    Model().ValidateGroup();
  }
  stop = true;
  reader.join();
  TReadGuard own(agent->GetLock());
  ASSERT_TRUE(own.Lock(TModel::kLockTimeoutMs));
  EXPECT_FALSE(agent->IsInDependencyTree());
}

TEST_F(TModelAccessTest, ValidateGroupRepairsObjectsAndTreeFlags) {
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
    TWriteGuard trees(Model().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TModel::kLockTimeoutMs));
    Model().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  }
  Model().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  {
    TWriteGuard groups(Model().GetOperatorStore().GetOperatorGroupLock());
    TWriteGuard objects(Model().GetObjectStore().GetLock());
    TReadGuard trees(Model().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
    ASSERT_TRUE(objects.Lock(TModel::kLockTimeoutMs));
    ASSERT_TRUE(trees.Lock(TModel::kLockTimeoutMs));
    Model().ValidateGroup();
  }
  // The object of group 0 (no such group) now belongs to the default group; no tree holds
  // the agent, so the tick tests it again.
  EXPECT_EQ(Model().GetObjectStore().GetObject(2)->GetOperatorGroupId(), m_blue);
  EXPECT_EQ(Model().GetObjectStore().GetObject(0)->GetOperatorGroupId(), m_red);
  EXPECT_FALSE(orphanAgent->IsInDependencyTree());
  EXPECT_TRUE(treeAgent->IsInDependencyTree());
  EXPECT_TRUE(Model().UserMayAccessAgent(m_orphanAgents[0], "cid"));
  // The default group existed: nothing was created.
  EXPECT_EQ(Model().GetOperatorStore().GetOperatorGroupCount(), 2);
}

TEST_F(TModelAccessTest, DeletedGroupsObjectsMoveToTheDefaultGroup) {
  Model().GetOperatorStore().SetDefaultOperatorGroupId(m_blue);
  {
    TWriteGuard groups(Model().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
    Model().DeleteOperatorGroup(m_red);
  }
  EXPECT_EQ(Model().GetObjectStore().GetObject(0)->GetOperatorGroupId(), m_blue);
  EXPECT_TRUE(Model().UserMayAccessAgent(m_redAgents[0], "cid"));
  EXPECT_EQ(m_model.CountMessage("Operator group Red deleted"), 1);
}

TEST_F(TModelAccessTest, QuestionsRunWhileOperatorsAndGroupsChange) {
  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  std::thread asker([&] {
    while (!stop) {
      Model().UserMayAccessAgent(m_redAgents[0], "ann");
      Model().OperatorsShareGroup("ann", m_bob);
      TPtrArray<TRefPtr<TTavrixPlugin>> agents;
      Model().GetAgentsOfOperator("bob", agents);
      TPtrArray<TRefPtr<TOperator>> operators;
      Model().GetOperatorsSharingGroups("ann", operators);
      ++answers;
    }
  });
  for (int round = 0; round < 20; ++round) {
    const uint32_t temp = AddOperator(("temp" + std::to_string(round)).c_str());
    const uint32_t group = AddGroup("Temp", {temp, m_ann});
    TWriteGuard operators(Model().GetOperatorStore().GetOperatorLock());
    TWriteGuard groups(Model().GetOperatorStore().GetOperatorGroupLock());
    ASSERT_TRUE(operators.Lock(TModel::kLockTimeoutMs));
    ASSERT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
    Model().DeleteOperator(temp);
    Model().DeleteOperatorGroup(group);
  }
  while (answers < 5) std::this_thread::yield();
  stop = true;
  asker.join();
  EXPECT_TRUE(Model().UserMayAccessAgent(m_redAgents[0], "ann"));
}

TEST_F(TModelAccessTest, LockNotHadAnswersFalse) {
  TWriteGuard groups(Model().GetOperatorStore().GetOperatorGroupLock());
  ASSERT_TRUE(groups.Lock(TModel::kLockTimeoutMs));
  // Asked from another thread, so the held lock is waited for (and not had) there.
  bool allowed = true;
  std::thread asker([&] { allowed = Model().UserMayAccessAgent(m_redAgents[0], "ann"); });
  asker.join();
  EXPECT_FALSE(allowed);
}

}  // namespace
}  // namespace ov
