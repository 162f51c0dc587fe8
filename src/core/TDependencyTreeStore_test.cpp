// The dependency-tree store on its own: order, look-ups and the saved blocks.
#include "core/TDependencyTreeStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "testing/ModelRecords.h"
#include "testing/TTempDir.h"
#include "testing/TTestListLocks.h"

namespace ov {
namespace {

class TDependencyTreeStoreTest : public ::testing::Test {
 protected:
  TTempDir m_root;
  TTestListLocks m_locks;
  TDependencyTreeStore m_store{m_locks.Get()};
};

TEST_F(TDependencyTreeStoreTest, TreesAreKeptInOrderAndFoundById) {
  EXPECT_EQ(m_store.GetDependencyTreeCount(), 0);
  m_store.AddDependencyTree(MakeTreeOfAgents(7, "first", {1}).Get());
  m_store.AddDependencyTree(MakeTreeOfAgents(3, "second", {2}).Get());
  m_store.AddDependencyTree(nullptr);

  EXPECT_EQ(m_store.GetDependencyTreeCount(), 2);
  EXPECT_EQ(m_store.GetDependencyTree(0)->GetName(), "first");
  EXPECT_EQ(m_store.GetDependencyTree(1)->GetName(), "second");
  EXPECT_FALSE(m_store.GetDependencyTree(2));
  EXPECT_FALSE(m_store.GetDependencyTree(-1));
  EXPECT_EQ(m_store.FindDependencyTree(3)->GetName(), "second");
  EXPECT_FALSE(m_store.FindDependencyTree(4));
}

TEST_F(TDependencyTreeStoreTest, AnAgentInTwoTreesBelongsToTheFirstInListOrder) {
  TRefPtr<TDependencyTree> first = MakeTreeOfAgents(10, "first", {1, 2});
  TRefPtr<TDependencyTree> second = MakeTreeOfAgents(11, "second", {2, 3});
  m_store.AddDependencyTree(first.Get());
  m_store.AddDependencyTree(second.Get());

  static const struct {
    uint32_t agentId;
    const char* tree;  // FindDependencyTreeOfAgent; null: none
    bool otherThanFirst;
    bool otherThanSecond;
  } kCases[] = {
      {1, "first", false, true},
      {2, "first", true, true},
      {3, "second", true, false},
      {4, nullptr, false, false},
      {0, nullptr, false, false},  // a removed agent's id is no agent
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agentId);
    TRefPtr<TDependencyTree> found = m_store.FindDependencyTreeOfAgent(c.agentId);
    if (c.tree == nullptr) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->GetName(), c.tree);
    }
    EXPECT_EQ(m_store.IsAgentInOtherDependencyTree(c.agentId, first.Get()), c.otherThanFirst);
    EXPECT_EQ(m_store.IsAgentInOtherDependencyTree(c.agentId, second.Get()), c.otherThanSecond);
  }
}

TEST_F(TDependencyTreeStoreTest, SavedTreesLoadBackInListOrder) {
  m_store.AddDependencyTree(MakeTreeOfAgents(20, "first", {1}).Get());
  m_store.AddDependencyTree(MakeTreeOfAgents(21, "second", {2, 3}).Get());
  const std::string path = m_root.File("trees.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    m_store.SaveDependencyTrees(file);
    file.Close();
  }
  TDataFile file;
  file.Open(path.c_str());
  std::vector<TRefPtr<TDependencyTree>> loaded;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name != TDependencyTree::kBlockKey) continue;
    loaded.push_back(MakeRef<TDependencyTree>());
    loaded.back()->Load(file);
  }
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->GetId(), 20u);
  EXPECT_EQ(loaded[1]->GetName(), "second");
  EXPECT_EQ(loaded[1]->GetNodeCount(), 2);
}

TEST_F(TDependencyTreeStoreTest, RemoveTakesOutTheFirstTreeOfTheId) {
  m_store.AddDependencyTree(MakeTreeOfAgents(30, "first", {1}).Get());
  m_store.AddDependencyTree(MakeTreeOfAgents(31, "second", {2}).Get());
  m_store.AddDependencyTree(MakeTreeOfAgents(30, "again", {3}).Get());
  EXPECT_FALSE(m_store.RemoveDependencyTree(99));
  EXPECT_EQ(m_store.GetDependencyTreeCount(), 3);
  EXPECT_TRUE(m_store.RemoveDependencyTree(30));
  ASSERT_EQ(m_store.GetDependencyTreeCount(), 2);
  EXPECT_EQ(m_store.GetDependencyTree(0)->GetName(), "second");
  EXPECT_EQ(m_store.FindDependencyTree(30)->GetName(), "again");
}

}  // namespace
}  // namespace ov
