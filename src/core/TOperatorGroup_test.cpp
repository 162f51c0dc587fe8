#include "core/TOperatorGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DataFileEntries.h"
#include "foundation/TIdCounter.h"
#include "testing/TBlockFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

std::vector<uint32_t> Members(const TOperatorGroup& group) {
  std::vector<uint32_t> ids;
  for (const uint32_t id : group.GetOperatorIds()) ids.push_back(id);
  return ids;
}

class TOperatorGroupTest : public ::testing::Test {
 protected:
  void Load(TOperatorGroup& group, const std::string& path) {
    TDataFile file;
    ASSERT_TRUE(OpenBlockFile(file, path, TOperatorGroup::kTag));
    group.LoadSettings(file);
  }

  TTempDir m_dir;
};

TEST_F(TOperatorGroupTest, BlockRoundTripsByteForByteWithDuplicateMembers) {
  const uint32_t id = GetIdCounter().GetCurrent() + 200;
  const std::string reference = m_dir.File("reference.kvd");
  WriteBlockFile(reference, [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_OP_GR");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    WriteTextEntry(file, "TAVRIX_OP_NAME", "Network team");
    WriteLongEntry(file, "TAVRIX_OP_ID", id);
    WriteTextEntry(file, "TAVRIX_OP_DESC", "Routers and switches");
    WriteLongEntry(file, "TAVRIX_OP_LID", 7);
    WriteLongEntry(file, "TAVRIX_OP_LIST", 7);
    WriteLongEntry(file, "TAVRIX_OP_LIST", 9);
    WriteLongEntry(file, "TAVRIX_OP_LIST", 7);
    file.EndSubDir();
  });

  TOperatorGroup group;
  Load(group, reference);
  EXPECT_EQ(group.GetName(), "Network team");
  EXPECT_EQ(group.GetId(), id);
  EXPECT_GE(GetIdCounter().GetCurrent(), id);
  EXPECT_EQ(group.GetDescription(), "Routers and switches");
  EXPECT_EQ(group.GetLeaderId(), 7u);
  EXPECT_EQ(Members(group), (std::vector<uint32_t>{7, 9, 7}));

  const std::string saved = m_dir.File("saved.kvd");
  WriteBlockFile(saved, [&](TDataFile& file) { EXPECT_TRUE(group.SaveSettings(file)); });
  EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(reference));
}

TEST_F(TOperatorGroupTest, RemoveOperatorIdKeepsTheOrder) {
  static const struct {
    uint32_t removed;
    bool found;
    std::vector<uint32_t> left;
  } kCases[] = {
      {2, true, {1, 3, 2}},
      {1, true, {2, 3, 2}},
      {4, false, {1, 2, 3, 2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.removed);
    TOperatorGroup group;
    for (const uint32_t id : {1u, 2u, 3u, 2u}) group.AddOperatorId(id);
    EXPECT_EQ(group.RemoveOperatorId(c.removed), c.found);
    EXPECT_EQ(Members(group), c.left);
    EXPECT_EQ(group.ContainsOperator(c.removed), c.removed == 2);
  }
}

TEST_F(TOperatorGroupTest, ClearOperatorIdsDropsMembersAndLeader) {
  TOperatorGroup group;
  for (uint32_t id = 1; id <= 25; ++id) group.AddOperatorId(id);
  group.SetLeaderId(3);
  group.ClearOperatorIds();
  EXPECT_TRUE(Members(group).empty());
  EXPECT_EQ(group.GetLeaderId(), 0u);
  EXPECT_FALSE(group.ContainsOperator(3));
}

}  // namespace
}  // namespace ov
