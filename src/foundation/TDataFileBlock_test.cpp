#include "foundation/TDataFileBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

// A tree with data of odd lengths, user values, nested and empty sub-directories.
void WriteTree(const std::string& path, std::uint32_t version) {
  TDataFile file;
  file.Create(path.c_str(), version);
  const std::uint32_t seven = 7;
  file.BeginEntry("FIRST");
  file.GetFile()->WriteLong(&seven);
  file.EndEntry(1, 2);
  file.BeginEntry("KEEP");
  file.GetFile()->WriteString("abc");
  file.EndEntry(0, 9);
  file.BeginSubDir();
  file.BeginEntry("IP");
  file.GetFile()->WriteString("192.0.2.1 and a longer text than eight bytes");
  file.EndEntry(0, 0);
  file.BeginEntry("INNER");
  file.EndEntry(5, 0);
  file.BeginSubDir();
  file.BeginEntry("DEEP");
  file.GetFile()->WriteLong(&seven);
  file.EndEntry(0, 0);
  file.EndSubDir();
  file.BeginEntry("EMPTYDIR");
  file.EndEntry(0, 0);
  file.BeginSubDir();
  file.EndSubDir();
  file.EndSubDir();
  file.BeginEntry("LAST");
  file.EndEntry(0, 0);
  file.Close();
}

std::vector<TDataFileBlock> ReadAll(const std::string& path) {
  TDataFile file;
  file.Open(path.c_str());
  std::vector<TDataFileBlock> blocks;
  file.GetNext();  // the file's own magic entry, which every new file writes itself
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    blocks.push_back(TDataFileBlock::Read(file, name));
  }
  return blocks;
}

TEST(TDataFileBlockTest, CopiesKeepEveryEntryByteAndUserValue) {
  static const struct {
    std::uint32_t sourceVersion;
  } kCases[] = {{1}, {2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sourceVersion);
    TempDir dir;
    const std::string source = dir.Path("source.kvd");
    const std::string copy = dir.Path("copy.kvd");
    WriteTree(source, c.sourceVersion);
    const std::vector<TDataFileBlock> blocks = ReadAll(source);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].name, "FIRST");
    EXPECT_EQ(blocks[0].userA, 1u);
    // Version 1 stores one user value; the second reads as 0.
    EXPECT_EQ(blocks[0].userB, c.sourceVersion == 2 ? 2u : 0u);
    EXPECT_FALSE(blocks[0].hasSubDir);
    const TDataFileBlock& keep = blocks[1];
    EXPECT_EQ(keep.name, "KEEP");
    EXPECT_EQ(keep.userB, c.sourceVersion == 2 ? 9u : 0u);
    ASSERT_TRUE(keep.hasSubDir);
    ASSERT_EQ(keep.children.size(), 3u);
    EXPECT_EQ(keep.children[0].name, "IP");
    EXPECT_EQ(keep.children[1].name, "INNER");
    ASSERT_EQ(keep.children[1].children.size(), 1u);
    EXPECT_EQ(keep.children[1].children[0].name, "DEEP");
    EXPECT_TRUE(keep.children[2].hasSubDir);
    EXPECT_TRUE(keep.children[2].children.empty());
    EXPECT_EQ(blocks[2].name, "LAST");

    {
      TDataFile out;
      out.Create(copy.c_str());
      for (const TDataFileBlock& block : blocks) block.Write(out);
      out.Close();
    }
    EXPECT_EQ(ReadAll(copy), blocks);

    // The copied values still read as what was written.
    TDataFile file;
    file.Open(copy.c_str());
    file.GetNext();
    ASSERT_EQ(file.GetNext(), "FIRST");
    ASSERT_EQ(file.GetNext(), "KEEP");
    TString text;
    file.GetFile()->ReadString(&text);
    EXPECT_EQ(text, "abc");
    ASSERT_TRUE(file.GetSubDir());
    ASSERT_EQ(file.GetNext(), "IP");
    file.GetFile()->ReadString(&text);
    EXPECT_EQ(text, "192.0.2.1 and a longer text than eight bytes");
  }
}

}  // namespace
}  // namespace ov
