#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TDependencyTree.h"
#include "core/TTavrixCore.h"
#include "foundation/TDataFile.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TCallRecorder.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

// A tree of one level whose nodes test the given agents.
TRefPtr<TDependencyTree> MakeTree(uint32_t id, const char* name,
                                  const std::vector<uint32_t>& agentIds) {
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  tree->SetId(id);
  tree->SetName(name);
  TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
  uint32_t nodeId = id * 100;
  for (uint32_t agentId : agentIds) {
    level->AddNode(MakeRef<TDependencyNode>(++nodeId, 0, agentId).Get());
  }
  tree->AddLevel(level.Get());
  return tree;
}

// The manager works in its root folder, the current directory: every test gets a fresh one.
class TTavrixCoreTreesTest : public ::testing::Test {
 protected:
  TTavrixCoreTreesTest() : m_root(true), m_factory(m_recorder) {
    m_core = std::make_unique<TTavrixCore>(m_factory);
    m_core->SetLogObserver([this](const TString& text, uint32_t group) {
      m_logs.push_back(std::to_string(static_cast<int32_t>(group)) + ": " + text.Str());
    });
  }

  TTempDir m_root;
  TCallRecorder m_recorder;
  TRecordingCoreFactory m_factory;
  // Before the manager: its shutdown still logs.
  std::vector<std::string> m_logs;
  std::unique_ptr<TTavrixCore> m_core;
};

TEST_F(TTavrixCoreTreesTest, TreesAreKeptInOrderAndFoundById) {
  TWriteGuard guard(m_core->GetDependencyTreeLock());
  ASSERT_TRUE(guard.Lock(TTavrixCore::kLockTimeoutMs));
  EXPECT_EQ(m_core->GetDependencyTreeCount(), 0);
  m_core->AddDependencyTree(MakeTree(7, "first", {1}).Get());
  m_core->AddDependencyTree(MakeTree(3, "second", {2}).Get());
  m_core->AddDependencyTree(nullptr);

  EXPECT_EQ(m_core->GetDependencyTreeCount(), 2);
  EXPECT_EQ(m_core->GetDependencyTree(0)->GetName(), "first");
  EXPECT_EQ(m_core->GetDependencyTree(1)->GetName(), "second");
  EXPECT_FALSE(m_core->GetDependencyTree(2));
  EXPECT_FALSE(m_core->GetDependencyTree(-1));
  EXPECT_EQ(m_core->FindDependencyTree(3)->GetName(), "second");
  EXPECT_FALSE(m_core->FindDependencyTree(4));
}

TEST_F(TTavrixCoreTreesTest, AnAgentInTwoTreesBelongsToTheFirstInListOrder) {
  TRefPtr<TDependencyTree> first = MakeTree(10, "first", {1, 2});
  TRefPtr<TDependencyTree> second = MakeTree(11, "second", {2, 3});
  m_core->AddDependencyTree(first.Get());
  m_core->AddDependencyTree(second.Get());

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
    TRefPtr<TDependencyTree> found = m_core->FindDependencyTreeOfAgent(c.agentId);
    if (c.tree == nullptr) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->GetName(), c.tree);
    }
    EXPECT_EQ(m_core->IsAgentInOtherDependencyTree(c.agentId, first.Get()), c.otherThanFirst);
    EXPECT_EQ(m_core->IsAgentInOtherDependencyTree(c.agentId, second.Get()), c.otherThanSecond);
  }
}

TEST_F(TTavrixCoreTreesTest, SavedTreesLoadBackInListOrder) {
  m_core->AddDependencyTree(MakeTree(20, "first", {1}).Get());
  m_core->AddDependencyTree(MakeTree(21, "second", {2, 3}).Get());
  const std::string path = m_root.File("trees.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    m_core->SaveDependencyTrees(file);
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

}  // namespace
}  // namespace ov
