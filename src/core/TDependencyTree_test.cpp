#include "core/TDependencyTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

struct NodeValues {
  uint32_t id;
  uint32_t parentId;
  uint32_t agentId;
};

// Writers of the block entry by entry, as the settings file lays it out; the fixtures below
// are built with these, never with the class under test.
void Long(TDataFile& file, const char* key, uint32_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteLong(&value);
  file.EndEntry(0, 0);
}

void Byte(TDataFile& file, const char* key, uint8_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteByte(&value);
  file.EndEntry(0, 0);
}

void Text(TDataFile& file, const char* key, const char* value) {
  file.BeginEntry(key);
  file.GetFile()->WriteString(value);
  file.EndEntry(0, 0);
}

void OpenEntry(TDataFile& file, const char* key) {
  file.BeginEntry(key);
  file.EndEntry(0, 0);
  file.BeginSubDir();
}

void Levels(TDataFile& file, const std::vector<std::vector<NodeValues>>& levels) {
  for (const auto& level : levels) {
    OpenEntry(file, "TAVRIX_DEPL");
    for (const NodeValues& node : level) {
      OpenEntry(file, "TAVRIX_DPN");
      Long(file, "TAVRIX_DPN_ID", node.id);
      Long(file, "TAVRIX_DPN_PID", node.parentId);
      Long(file, "TAVRIX_DPN_AID", node.agentId);
      file.EndSubDir();
    }
    file.EndSubDir();
  }
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Node ids well above anything the other tests of the binary hand out.
constexpr uint32_t kBase = 4000000;

const std::vector<std::vector<NodeValues>> kThreeLevels = {
    {{kBase + 1, 0, 11}},
    {{kBase + 2, kBase + 1, 12}, {kBase + 3, kBase + 1, 13}},
    {},
};

class TDependencyTreeTest : public ::testing::Test {
 protected:
  // A file with one tree block written by `write` between the file's own entries.
  template <typename Write>
  std::string WriteFile(const std::string& name, Write write) {
    const std::string path = m_dir.File(name);
    TDataFile file;
    file.Create(path.c_str());
    Long(file, "BEFORE", 1);
    write(file);
    Long(file, "AFTER", 2);
    file.Close();
    return path;
  }

  static void LoadFrom(TDependencyTree& tree, const std::string& path) {
    TDataFile file;
    file.Open(path.c_str());
    TString name;
    for (name = file.GetNext(); !name.IsEmpty() && name != "TAVRIX_DEPT"; name = file.GetNext()) {
    }
    ASSERT_EQ(name, "TAVRIX_DEPT");
    tree.Load(file);
    // The walk goes on at the file's own level after the block.
    EXPECT_EQ(file.GetNext(), "AFTER");
  }

  std::string SaveTree(const TDependencyTree& tree, const std::string& name) {
    return WriteFile(name, [&](TDataFile& file) { tree.Save(file); });
  }

  std::string WriteFixture() {
    return WriteFile("fixture.kvd", [](TDataFile& file) {
      OpenEntry(file, "TAVRIX_DEPT");
      Long(file, "TAVRIX_DEPT_ID", kBase);
      Long(file, "TAVRIX_DEPTT", 90);
      Byte(file, "TAVRIX_DEPT_AG", 1);
      Long(file, "TAVRIX_DEPAC", 3);
      Byte(file, "TAVRIX_INDEA", 1);
      Text(file, "TAVRIX_DEPT_NM", "Routers");
      Text(file, "TAVRIX_DEPT_DS", "Core first");
      Levels(file, kThreeLevels);
      file.EndSubDir();
    });
  }

  static TRefPtr<TDependencyTree> MakeTree(const std::vector<std::vector<NodeValues>>& levels,
                                           int64_t createdAt = 1000) {
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>(createdAt);
    for (const auto& values : levels) {
      TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
      for (const NodeValues& node : values) {
        level->AddNode(MakeRef<TDependencyNode>(node.id, node.parentId, node.agentId).Get());
      }
      tree->AddLevel(level.Get());
    }
    return tree;
  }

  TTempDir m_dir;
};

TEST_F(TDependencyTreeTest, SaveWritesTheBlockByteForByte) {
  TRefPtr<TDependencyTree> tree = MakeTree(kThreeLevels);
  tree->SetId(kBase);
  tree->SetTestTime(90);
  tree->SetUseTreeAlarmCount(true);
  tree->SetTreeAlarmCount(3);
  tree->SetIgnoreDeactivated(true);
  tree->SetName("Routers");
  tree->SetDescription("Core first");
  tree->SetActive(false);  // not stored

  EXPECT_EQ(ReadBytes(SaveTree(*tree, "saved.kvd")), ReadBytes(WriteFixture()));
}

TEST_F(TDependencyTreeTest, LoadReadsEveryValueAndSavesTheSameBytes) {
  const std::string fixture = WriteFixture();
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  LoadFrom(*tree, fixture);

  EXPECT_EQ(tree->GetId(), kBase);
  EXPECT_EQ(tree->GetTestTime(), 90u);
  EXPECT_TRUE(tree->UsesTreeAlarmCount());
  EXPECT_EQ(tree->GetTreeAlarmCount(), 3u);
  EXPECT_TRUE(tree->IgnoresDeactivated());
  EXPECT_TRUE(tree->IsActive());
  EXPECT_EQ(tree->GetName(), "Routers");
  EXPECT_EQ(tree->GetDescription(), "Core first");
  // Three levels stored, three loaded (only the pages fill a tree up to five).
  ASSERT_EQ(tree->GetLevelCount(), 3);
  EXPECT_EQ(tree->GetLevel(0)->GetNodeCount(), 1);
  EXPECT_EQ(tree->GetLevel(1)->GetNodeCount(), 2);
  EXPECT_EQ(tree->GetLevel(2)->GetNodeCount(), 0);
  TRefPtr<TDependencyNode> node = tree->GetLevel(1)->GetNode(1);
  EXPECT_EQ(node->GetId(), kBase + 3);
  EXPECT_EQ(node->GetParentId(), kBase + 1);
  EXPECT_EQ(node->GetAgentId(), 13u);
  EXPECT_GE(GetIdCounter().GetCurrent(), kBase + 3);

  EXPECT_EQ(ReadBytes(SaveTree(*tree, "again.kvd")), ReadBytes(fixture));
}

TEST_F(TDependencyTreeTest, LoadTakesKeysInAnyOrderSkipsOthersAndKeepsDefaults) {
  const std::string path = WriteFile("shuffled.kvd", [](TDataFile& file) {
    OpenEntry(file, "TAVRIX_DEPT");
    Text(file, "TAVRIX_DEPT_NM", "Shuffled");
    Levels(file, {{{kBase + 20, 0, 31}}});
    Long(file, "TAVRIX_UNKNOWN", 77);
    OpenEntry(file, "TAVRIX_OTHERDIR");
    Long(file, "TAVRIX_DEPT_ID", 5);  // inside an unknown entry: not the tree's
    file.EndSubDir();
    Long(file, "TAVRIX_DEPT_ID", kBase + 10);
    Levels(file, {{{kBase + 21, kBase + 20, 32}}});
    file.EndSubDir();
  });
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  LoadFrom(*tree, path);

  EXPECT_EQ(tree->GetId(), kBase + 10);
  EXPECT_EQ(tree->GetName(), "Shuffled");
  EXPECT_EQ(tree->GetDescription(), "");
  EXPECT_EQ(tree->GetTestTime(), TDependencyTree::kDefaultTestTime);
  EXPECT_EQ(tree->GetTreeAlarmCount(), TDependencyTree::kDefaultTreeAlarmCount);
  EXPECT_FALSE(tree->UsesTreeAlarmCount());
  EXPECT_FALSE(tree->IgnoresDeactivated());
  ASSERT_EQ(tree->GetLevelCount(), 2);
  EXPECT_EQ(tree->GetLevel(1)->GetNode(0)->GetAgentId(), 32u);
}

TEST_F(TDependencyTreeTest, LoadedIdsRaiseTheGlobalCounter) {
  const uint32_t high = GetIdCounter().GetCurrent() + 5000;
  const std::string path = WriteFile("high.kvd", [high](TDataFile& file) {
    OpenEntry(file, "TAVRIX_DEPT");
    Long(file, "TAVRIX_DEPT_ID", high - 10);
    Levels(file, {{{high, 0, 1}}});
    file.EndSubDir();
  });
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  LoadFrom(*tree, path);
  EXPECT_GT(GetIdCounter().NextId(), high);
}

TEST_F(TDependencyTreeTest, AnEntryWithoutSubDirectoryReadsNothing) {
  const std::string path = WriteFile("bare.kvd", [](TDataFile& file) {
    file.BeginEntry("TAVRIX_DEPT");
    file.EndEntry(0, 0);
  });
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  LoadFrom(*tree, path);
  EXPECT_EQ(tree->GetId(), 0u);
  EXPECT_EQ(tree->GetLevelCount(), 0);
}

TEST_F(TDependencyTreeTest, EnsureFiveLevelsFillsUpOnlyToFive) {
  static const struct {
    int before;
    int after;
  } kCases[] = {{0, 5}, {3, 5}, {5, 5}, {7, 7}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before);
    TRefPtr<TDependencyTree> tree = MakeTree(std::vector<std::vector<NodeValues>>(c.before));
    tree->EnsureFiveLevels();
    EXPECT_EQ(tree->GetLevelCount(), c.after);
  }
}

TEST_F(TDependencyTreeTest, LevelsAndNodesAreFoundByIndexIdAndAgent) {
  TRefPtr<TDependencyTree> tree = MakeTree(kThreeLevels);
  EXPECT_FALSE(tree->GetLevel(-1));
  EXPECT_FALSE(tree->GetLevel(3));
  EXPECT_EQ(tree->GetNextLevel(tree->GetLevel(0).Get()), tree->GetLevel(1));
  EXPECT_FALSE(tree->GetNextLevel(tree->GetLevel(2).Get()));
  TRefPtr<TDependencyLevel> stranger = MakeRef<TDependencyLevel>();
  EXPECT_FALSE(tree->GetNextLevel(stranger.Get()));

  int levelIndex = 99;
  TRefPtr<TDependencyNode> node = tree->FindNode(kBase + 3, &levelIndex);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetAgentId(), 13u);
  EXPECT_EQ(levelIndex, 1);
  EXPECT_FALSE(tree->FindNode(kBase + 99, &levelIndex));
  EXPECT_EQ(levelIndex, -1);
  EXPECT_EQ(tree->FindNodeByAgent(12)->GetId(), kBase + 2);
  EXPECT_FALSE(tree->FindNodeByAgent(99));
  EXPECT_EQ(tree->GetNodeCount(), 3);

  TRefPtr<TDependencyLevel> level = tree->GetLevel(1);
  EXPECT_EQ(level->IndexOfNode(kBase + 3), 1);
  EXPECT_EQ(level->IndexOfNode(kBase + 1), -1);
  EXPECT_EQ(level->FindChild(kBase + 1, 0)->GetId(), kBase + 2);
  EXPECT_EQ(level->FindChild(kBase + 1, 1)->GetId(), kBase + 3);
  EXPECT_FALSE(level->FindChild(kBase + 1, 2));
  EXPECT_FALSE(level->GetNode(2));
  level->RemoveNodeAt(5);
  level->RemoveNodeAt(-2);
  EXPECT_EQ(level->GetNodeCount(), 2);
  level->RemoveNodeAt(0);
  EXPECT_EQ(level->GetNode(0)->GetId(), kBase + 3);
}

TEST_F(TDependencyTreeTest, RemoveAgentKeepsTheNodesAndClearsTheirAgent) {
  TRefPtr<TDependencyTree> tree = MakeTree({{{kBase + 1, 0, 11}}, {{kBase + 2, kBase + 1, 11},
                                                                    {kBase + 3, kBase + 1, 13}}});
  EXPECT_TRUE(tree->ContainsAgent(11));
  EXPECT_TRUE(tree->RemoveAgent(11));
  EXPECT_FALSE(tree->ContainsAgent(11));
  EXPECT_EQ(tree->GetNodeCount(), 3);
  EXPECT_EQ(tree->FindNode(kBase + 1)->GetAgentId(), 0u);
  EXPECT_EQ(tree->FindNode(kBase + 2)->GetAgentId(), 0u);
  EXPECT_EQ(tree->FindNode(kBase + 3)->GetAgentId(), 13u);
  EXPECT_FALSE(tree->RemoveAgent(11));
  // A removed agent's id 0 is no agent.
  EXPECT_FALSE(tree->ContainsAgent(0));
  EXPECT_FALSE(tree->RemoveAgent(0));
}

TEST_F(TDependencyTreeTest, ContainsAgentFollowsParentLinksAndSurvivesALoop) {
  TRefPtr<TDependencyTree> tree = MakeTree({{{kBase + 1, 0, 11}}, {{kBase + 2, kBase + 1, 12}},
                                            {{kBase + 3, kBase + 2, 13}}});
  TRefPtr<TDependencyNode> top = tree->FindNode(kBase + 1);
  TRefPtr<TDependencyNode> middle = tree->FindNode(kBase + 2);
  TRefPtr<TDependencyNode> bottom = tree->FindNode(kBase + 3);
  EXPECT_FALSE(bottom->TestsAgent(11));
  bottom->SetParentLink(middle.Get());
  middle->SetParentLink(top.Get());
  EXPECT_TRUE(bottom->TestsAgent(11));
  EXPECT_TRUE(bottom->TestsAgent(12));
  EXPECT_FALSE(top->TestsAgent(13));
  top->SetParentLink(bottom.Get());  // a loop: the walk still ends
  EXPECT_FALSE(bottom->TestsAgent(99));
  EXPECT_TRUE(top->TestsAgent(13));
}

TEST_F(TDependencyTreeTest, CursorWalksLevelByLevelAndWrapsClearingPassedFlags) {
  // Two nodes, an empty level, one node.
  TRefPtr<TDependencyTree> tree =
      MakeTree({{{kBase + 1, 0, 11}, {kBase + 2, 0, 12}}, {}, {{kBase + 3, kBase + 1, 13}}});
  uint32_t nodeId = 99;
  EXPECT_EQ(tree->GetCurrentAgentId(nodeId), 11u);
  EXPECT_EQ(nodeId, kBase + 1);
  tree->FindNode(kBase + 1)->SetPassed(true);

  // The thread's step: NextNode, and when that fails NextLevel.
  auto step = [&] {
    if (!tree->NextNode()) tree->NextLevel();
  };
  static const struct {
    int level;
    int node;
    uint32_t agentId;
    uint32_t nodeId;
  } kSteps[] = {
      {0, 1, 12, kBase + 2},
      {1, 0, 0, 0},  // the empty level: no node under the cursor
      {2, 0, 13, kBase + 3},
      {0, 0, 11, kBase + 1},  // past the last level: a new pass
      {0, 1, 12, kBase + 2},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.level * 10 + s.node);
    step();
    EXPECT_EQ(tree->GetCursorLevel(), s.level);
    EXPECT_EQ(tree->GetCursorNode(), s.node);
    EXPECT_EQ(tree->GetCurrentAgentId(nodeId), s.agentId);
    EXPECT_EQ(nodeId, s.nodeId);
    if (s.level == 2) {
      tree->FindNode(kBase + 3)->SetPassed(true);
      EXPECT_TRUE(tree->FindNode(kBase + 1)->IsPassed());
    }
    if (s.level == 0 && s.node == 0) {
      EXPECT_FALSE(tree->FindNode(kBase + 1)->IsPassed());
      EXPECT_FALSE(tree->FindNode(kBase + 3)->IsPassed());
    }
  }
}

TEST_F(TDependencyTreeTest, CursorOnAMissingLevelResets) {
  TRefPtr<TDependencyTree> tree = MakeTree({{{kBase + 1, 0, 11}, {kBase + 2, 0, 12}}});
  EXPECT_TRUE(tree->NextNode());
  tree->NextLevel();  // past the only level
  EXPECT_EQ(tree->GetCursorLevel(), 0);
  EXPECT_EQ(tree->GetCursorNode(), 0);

  TRefPtr<TDependencyTree> empty = MakeTree({});
  uint32_t nodeId = 5;
  EXPECT_EQ(empty->GetCurrentAgentId(nodeId), 0u);
  EXPECT_EQ(nodeId, 0u);
  EXPECT_FALSE(empty->NextNode());
  empty->NextLevel();
  EXPECT_EQ(empty->GetCursorLevel(), 0);
}

TEST_F(TDependencyTreeTest, ParentOfTheCursorNodeIsFoundInAnyLevel) {
  TRefPtr<TDependencyTree> tree = MakeTree({{{kBase + 1, 0, 11}, {kBase + 2, kBase + 9, 12}},
                                            {{kBase + 3, kBase + 1, 13}}});
  uint32_t nodeId = 7;
  EXPECT_EQ(tree->GetCurrentParentAgentId(nodeId), 0u);  // no parent
  EXPECT_EQ(nodeId, 0u);
  ASSERT_TRUE(tree->NextNode());
  EXPECT_EQ(tree->GetCurrentParentAgentId(nodeId), 0u);  // parent id naming no node
  EXPECT_EQ(nodeId, 0u);
  tree->NextLevel();
  EXPECT_EQ(tree->GetCurrentParentAgentId(nodeId), 11u);
  EXPECT_EQ(nodeId, kBase + 1);
}

TEST_F(TDependencyTreeTest, TestIsDueOncePerSlotOfTestTimeOverNodeCount) {
  static const struct {
    uint32_t testTime;
    int nodes;
    int64_t elapsed;
    bool due;
  } kCases[] = {
      {60, 12, 5, false},  {60, 12, 6, true},     // a node every 5 s
      {60, 120, 1, false}, {60, 120, 2, true},    // every second, the minimum
      {0, 3, 1, false},    {0, 3, 2, true},       // test time 0: still one second
      {60, 0, 100000, false},                     // no nodes: never due
      {7, 2, 3, false},    {7, 2, 4, true},       // integer division: 3 s
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.testTime) + "/" + std::to_string(c.nodes) + " after " +
                 std::to_string(c.elapsed));
    std::vector<NodeValues> nodes;
    for (int i = 0; i < c.nodes; ++i) nodes.push_back({kBase + 100 + static_cast<uint32_t>(i), 0, 1});
    TRefPtr<TDependencyTree> tree = MakeTree({nodes}, 5000);
    tree->SetTestTime(c.testTime);
    EXPECT_EQ(tree->GetLastTestTime(), 5000);
    EXPECT_EQ(tree->IsTestDue(5000 + c.elapsed), c.due);
  }
}

TEST_F(TDependencyTreeTest, ANewTreeHasThePageDefaults) {
  TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
  EXPECT_EQ(tree->GetId(), 0u);
  EXPECT_EQ(tree->GetTestTime(), 60u);
  EXPECT_EQ(tree->GetTreeAlarmCount(), 5u);
  EXPECT_FALSE(tree->UsesTreeAlarmCount());
  EXPECT_FALSE(tree->IgnoresDeactivated());
  EXPECT_TRUE(tree->IsActive());
  EXPECT_EQ(tree->GetLevelCount(), 0);
  EXPECT_FALSE(tree->GetThread());
  EXPECT_FALSE(tree->IsThreadStopRequested());
  EXPECT_GT(tree->GetLastTestTime(), 1700000000);
}

}  // namespace
}  // namespace ov
