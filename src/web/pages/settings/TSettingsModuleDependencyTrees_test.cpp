// The dependency-tree operations of the settings module on the real core model: storing trees
// with their name rule, the node changes and the agents' in-tree flags they carry, folding
// and the active flag kept in memory only, and locks held by another user.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kShortTimeoutMs = 50;

class TDependencyTreeOperationsTest : public ::testing::Test {
 protected:
  TDependencyTreeOperationsTest() : m_module(m_model.Core().GetPageContext(), kShortTimeoutMs) {
    m_object = m_model.AddObject("host", {"A", "B", "C", "D"});
    for (int i = 0; i < m_object->GetAgentCount(); ++i) {
      m_agents.push_back(m_object->GetAgent(i)->GetId());
    }
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TTavrixPlugin& Agent(int index) { return *m_object->GetAgent(index); }
  bool Flagged(int index) { return Agent(index).IsInDependencyTree(); }

  // A tree made through the store; its id.
  uint32_t NewTree(const char* name, bool active = true) {
    uint32_t id = 0;
    TString error;
    EXPECT_TRUE(m_module.StoreDependencyTree(id, name, "", "60", "5", active, false, false, error))
        << error.Str();
    return id;
  }
  // A node made through the module; its id (0 when refused).
  uint32_t AddNode(uint32_t treeId, int level, uint32_t parentId, uint32_t agentId) {
    uint32_t nodeId = 0;
    TString error;
    EXPECT_TRUE(m_module.AddDependencyNode(treeId, level, parentId, nodeId, agentId, error))
        << error.Str();
    return nodeId;
  }
  uint32_t AddChild(uint32_t treeId, uint32_t parentId) {
    TString error;
    EXPECT_TRUE(m_module.AddChildNode(treeId, parentId, error)) << error.Str();
    const TRefPtr<TDependencyTree> tree = Tree(treeId);
    int levelIndex = -1;
    tree->FindNode(parentId, &levelIndex);
    const TRefPtr<TDependencyLevel> below = tree->GetLevel(levelIndex + 1);
    return below->GetNode(below->GetNodeCount() - 1)->GetId();
  }
  TRefPtr<TDependencyTree> Tree(uint32_t id) {
    TReadGuard trees(Core().GetModel().GetDependencyTreeStore().GetLock());
    EXPECT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    return Core().GetModel().GetDependencyTreeStore().FindDependencyTree(id);
  }
  uint32_t NodeAgent(uint32_t treeId, uint32_t nodeId) {
    const TRefPtr<TDependencyNode> node = Tree(treeId)->FindNode(nodeId);
    return node ? node->GetAgentId() : 0xFFFFFFFF;
  }

  TModelTestCore m_model;
  TSettingsModule m_module;
  TRefPtr<TTavrixObject> m_object;
  std::vector<uint32_t> m_agents;
};

TEST_F(TDependencyTreeOperationsTest, StoreAndReadATree) {
  uint32_t id = 0;
  TString error;
  ASSERT_TRUE(m_module.StoreDependencyTree(id, "Core", "routers first", "90", "3", true, true,
                                           false, error));
  ASSERT_NE(id, 0u);
  const TRefPtr<TDependencyTree> tree = Tree(id);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetLevelCount(), TDependencyTree::kPageLevels);
  EXPECT_EQ(tree->GetTestTime(), 90u);

  TNameValueList pairs;
  ASSERT_TRUE(m_module.GetDependencyTree(id, pairs, error));
  std::vector<std::string> names;
  std::vector<std::string> values;
  for (int i = 0; i < pairs.GetPairCount(); ++i) {
    names.push_back(pairs.GetPair(i).GetName().Str());
    values.push_back(pairs.GetPair(i).GetValue().Str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "description", "active", "testtime",
                                             "alarmgencount", "ignore_deactivated",
                                             "usetreeag"}));
  EXPECT_EQ(values, (std::vector<std::string>{std::to_string(id), "Core", "routers first", "1",
                                              "90", "3", "1", "0"}));

  static const struct {
    const char* label;
    bool existing;  // store under the first tree's id, else as a new tree
    const char* name;
    bool stored;
  } kCases[] = {
      {"new tree, same name", false, "Core", false},
      {"new tree, other case", false, "core", true},
      {"same tree keeps its name", true, "Core", true},
      {"same tree takes another's name", true, "core", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    uint32_t target = c.existing ? id : 0;
    error = "";
    EXPECT_EQ(m_module.StoreDependencyTree(target, c.name, "", "60", "1", true, false, false,
                                           error),
              c.stored);
    EXPECT_EQ(error.Str(), c.stored ? "" : TSettingsModule::kTreeNameTaken);
  }

  uint32_t gone = 999999;
  EXPECT_FALSE(m_module.StoreDependencyTree(gone, "Other", "", "60", "1", true, false, false,
                                            error));
  EXPECT_EQ(error.Str(), TSettingsModule::kTreeDeleted);
  EXPECT_FALSE(m_module.GetDependencyTree(gone, pairs, error));
  EXPECT_EQ(error.Str(), TSettingsModule::kTreeDeleted);
}

TEST_F(TDependencyTreeOperationsTest, NodesAndTheirAgentsFlags) {
  const uint32_t treeId = NewTree("T");
  // A level outside the tree makes no node and flags nothing.
  for (const int level : {5, -1}) {
    SCOPED_TRACE(level);
    uint32_t nodeId = 0;
    TString error;
    EXPECT_FALSE(m_module.AddDependencyNode(treeId, level, 0, nodeId, m_agents[0], error));
    EXPECT_EQ(error.Str(), TSettingsModule::kLevelDeleted);
    EXPECT_EQ(nodeId, 0u);
    EXPECT_FALSE(Flagged(0));
  }
  EXPECT_EQ(Tree(treeId)->GetNodeCount(), 0);

  const uint32_t root = AddNode(treeId, 0, 0, m_agents[0]);
  ASSERT_NE(root, 0u);
  EXPECT_TRUE(Flagged(0));
  EXPECT_EQ(NodeAgent(treeId, root), m_agents[0]);
  const uint32_t empty = AddNode(treeId, 0, 0, 0);
  EXPECT_EQ(NodeAgent(treeId, empty), 0u);

  // An agent some tree tests already: no node, no change.
  EXPECT_EQ(AddNode(treeId, 0, 0, m_agents[0]), 0u);
  EXPECT_EQ(Tree(treeId)->GetNodeCount(), 2);
  uint32_t target = empty;
  TString error;
  ASSERT_TRUE(m_module.AddDependencyNode(treeId, 0, 0, target, m_agents[0], error));
  EXPECT_EQ(NodeAgent(treeId, empty), 0u);

  // Replacing a node's agent flags the new one and frees the old one.
  target = root;
  ASSERT_TRUE(m_module.AddDependencyNode(treeId, 0, 0, target, m_agents[1], error));
  EXPECT_EQ(NodeAgent(treeId, root), m_agents[1]);
  EXPECT_FALSE(Flagged(0));
  EXPECT_TRUE(Flagged(1));

  // A gone node, a gone tree.
  target = 424242;
  EXPECT_FALSE(m_module.AddDependencyNode(treeId, 0, 0, target, m_agents[2], error));
  EXPECT_EQ(error.Str(), TSettingsModule::kNodeDeleted);
  EXPECT_FALSE(Flagged(2));
  target = 0;
  EXPECT_FALSE(m_module.AddDependencyNode(424242, 0, 0, target, m_agents[2], error));
  EXPECT_EQ(error.Str(), TSettingsModule::kTreeDeleted);
  EXPECT_FALSE(Flagged(2));
}

TEST_F(TDependencyTreeOperationsTest, ChildrenStopAtTheLastLevel) {
  const uint32_t treeId = NewTree("T");
  uint32_t node = AddNode(treeId, 0, 0, 0);
  for (int level = 1; level < TDependencyTree::kPageLevels; ++level) node = AddChild(treeId, node);
  int levelIndex = -1;
  ASSERT_TRUE(Tree(treeId)->FindNode(node, &levelIndex));
  EXPECT_EQ(levelIndex, 4);
  TString error;
  EXPECT_FALSE(m_module.AddChildNode(treeId, node, error));
  EXPECT_EQ(error.Str(), TSettingsModule::kLevelDeleted);
  EXPECT_FALSE(m_module.AddChildNode(treeId, 424242, error));
  EXPECT_EQ(error.Str(), TSettingsModule::kParentNodeDeleted);
  EXPECT_EQ(Tree(treeId)->GetNodeCount(), 5);
}

TEST_F(TDependencyTreeOperationsTest, DeletingARootTakesItsSubtree) {
  const uint32_t treeId = NewTree("T");
  const uint32_t root = AddNode(treeId, 0, 0, m_agents[0]);
  const uint32_t child = AddChild(treeId, root);
  const uint32_t grandchild = AddChild(treeId, child);
  const uint32_t other = AddNode(treeId, 0, 0, 0);
  TString error;
  uint32_t target = child;
  ASSERT_TRUE(m_module.AddDependencyNode(treeId, 0, 0, target, m_agents[1], error));
  target = grandchild;
  ASSERT_TRUE(m_module.AddDependencyNode(treeId, 0, 0, target, m_agents[2], error));
  // Agent D also sits in a second tree, put there as a repaired settings file may leave it.
  const uint32_t sibling = AddChild(treeId, root);
  const uint32_t secondTree = NewTree("U");
  AddNode(secondTree, 0, 0, m_agents[3]);
  Tree(treeId)->FindNode(sibling)->SetAgentId(m_agents[3]);
  ASSERT_TRUE(Flagged(0) && Flagged(1) && Flagged(2) && Flagged(3));

  ASSERT_TRUE(m_module.DeleteNode(treeId, root, error));
  const TRefPtr<TDependencyTree> tree = Tree(treeId);
  EXPECT_EQ(tree->GetNodeCount(), 1);
  EXPECT_TRUE(tree->FindNode(other));
  EXPECT_FALSE(Flagged(0));
  EXPECT_FALSE(Flagged(1));
  EXPECT_FALSE(Flagged(2));
  EXPECT_TRUE(Flagged(3));

  // A node that is gone already: nothing changes.
  EXPECT_TRUE(m_module.DeleteNode(treeId, root, error));
  EXPECT_EQ(tree->GetNodeCount(), 1);
  EXPECT_FALSE(m_module.DeleteNode(424242, root, error));
  EXPECT_EQ(error.Str(), TSettingsModule::kTreeDeleted);
}

TEST_F(TDependencyTreeOperationsTest, DeletingATreeTwice) {
  const uint32_t treeId = NewTree("T");
  AddNode(treeId, 0, 0, m_agents[0]);
  TString error;
  EXPECT_TRUE(m_module.DeleteDependencyTree(treeId, error));
  EXPECT_FALSE(Tree(treeId));
  EXPECT_FALSE(Flagged(0));
  EXPECT_TRUE(m_module.DeleteDependencyTree(treeId, error));
  EXPECT_EQ(m_model.CountMessage("Dependency tree T deleted"), 1);
}

TEST_F(TDependencyTreeOperationsTest, FoldingAndTheActiveFlagAreNotStored) {
  const uint32_t treeId = NewTree("T", false);
  const uint32_t root = AddNode(treeId, 0, 0, m_agents[0]);
  AddChild(treeId, root);
  TString error;
  ASSERT_TRUE(m_module.SetNodeHidden(treeId, root, false, error));
  EXPECT_EQ(Tree(treeId)->FindNode(root)->GetState(), 1u);
  EXPECT_FALSE(Tree(treeId)->IsActive());
  EXPECT_FALSE(m_module.SetNodeHidden(treeId, 424242, false, error));
  EXPECT_EQ(error.Str(), TSettingsModule::kNodeDeleted);

  ASSERT_TRUE(Core().SaveSettings(true));
  m_object.Reset();
  TTavrixCore& core = m_model.MakeCore();
  ASSERT_TRUE(core.Start());
  TReadGuard trees(core.GetModel().GetDependencyTreeStore().GetLock());
  ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
  const TRefPtr<TDependencyTree> tree =
      core.GetModel().GetDependencyTreeStore().FindDependencyTree(treeId);
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->IsActive());
  ASSERT_TRUE(tree->FindNode(root));
  EXPECT_EQ(tree->FindNode(root)->GetState(), 0u);
  EXPECT_EQ(tree->GetNodeCount(), 2);
}

// Every operation answers the lock message while another user holds the trees lock.
TEST_F(TDependencyTreeOperationsTest, TreesLockHeldPastTheTimeOut) {
  const uint32_t treeId = NewTree("T");
  const uint32_t root = AddNode(treeId, 0, 0, 0);
  using TCall = std::function<bool(TSettingsModule&, TString&)>;
  const std::vector<std::pair<const char*, TCall>> kCalls = {
      {"store", [&](TSettingsModule& m, TString& e) {
         uint32_t id = 0;
         return m.StoreDependencyTree(id, "X", "", "60", "1", true, false, false, e);
       }},
      {"add node", [&](TSettingsModule& m, TString& e) {
         uint32_t id = 0;
         return m.AddDependencyNode(treeId, 0, 0, id, 0, e);
       }},
      {"add child", [&](TSettingsModule& m, TString& e) { return m.AddChildNode(treeId, root, e); }},
      {"delete node", [&](TSettingsModule& m, TString& e) { return m.DeleteNode(treeId, root, e); }},
      {"delete tree",
       [&](TSettingsModule& m, TString& e) { return m.DeleteDependencyTree(treeId, e); }},
      {"hide", [&](TSettingsModule& m, TString& e) {
         return m.SetNodeHidden(treeId, root, false, e);
       }},
  };
  THeldLock held(Core().GetModel().GetDependencyTreeStore().GetLock());
  for (const auto& [label, call] : kCalls) {
    SCOPED_TRACE(label);
    TString error;
    EXPECT_FALSE(call(m_module, error));
    EXPECT_EQ(error.Str(), TSettingsModule::kLocked);
  }
}

// An agent whose own lock another thread holds keeps its flag: the manager's next repair puts
// it right, and the node is gone all the same.
TEST_F(TDependencyTreeOperationsTest, AgentLockHeldLeavesTheFlag) {
  const uint32_t treeId = NewTree("T");
  const uint32_t root = AddNode(treeId, 0, 0, m_agents[0]);
  TString error;
  {
    THeldLock held(Agent(0).GetLock());
    EXPECT_TRUE(m_module.DeleteNode(treeId, root, error));
  }
  EXPECT_EQ(Tree(treeId)->GetNodeCount(), 0);
  EXPECT_TRUE(Flagged(0));
}

}  // namespace
}  // namespace ov
