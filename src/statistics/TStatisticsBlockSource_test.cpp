// The data file's bytes as a range read takes them: read ahead in one read when the needed
// blocks are dense, otherwise through the window, and always the file's own bytes.
#include "statistics/TStatisticsBlockSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/TestFiles.h"

namespace ov {
namespace {

constexpr size_t kLength = 100000;

std::vector<uint8_t> Bytes() {
  std::vector<uint8_t> bytes(kLength);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(TStatisticsBlockSourceTest, ReadsTheFilesBytesAheadOnlyWhenTheBlocksAreDense) {
  static const struct {
    const char* name;
    uint32_t first;
    uint32_t last;
    size_t needed;
    size_t blocks;
    size_t budget;
    size_t ahead;  // bytes read ahead
  } kCases[] = {
      {"every block", 0, 99000, 1000, 1000, 1 << 20, kLength},
      {"a quarter of them", 0, 99000, 250, 1000, 1 << 20, kLength},
      {"a fifth of them", 0, 99000, 200, 1000, 1 << 20, 0},
      {"dense in the middle", 40000, 50000, 100, 1000, 1 << 20, 10000 + 4096},
      {"over the budget", 0, 99000, 1000, 1000, 50000, 0},
      {"nothing needed", 0, 0, 0, 1000, 1 << 20, 0},
      {"an offset past the end", 200000, 300000, 1000, 1000, 1 << 20, 0},
  };
  const std::vector<uint8_t> bytes = Bytes();
  testfiles::TempDir folder;
  const std::string path = folder.Path("current.kvr");
  testfiles::WriteBytes(path, bytes);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsBlockSource source(platform::FileSystem::Real(), TString(path.c_str()));
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.GetLength(), static_cast<int64_t>(kLength));
    EXPECT_EQ(source.Prefetch(c.first, c.last, c.needed, c.blocks, c.budget), c.ahead);
    const size_t readsAhead = source.GetFileReads();
    EXPECT_EQ(readsAhead, c.ahead > 0 ? 1u : 0u);
    // Blocks inside the part read ahead cost no read; every range gives the file's bytes.
    const struct {
      int64_t offset;
      size_t size;
    } kRanges[] = {{c.first, 17}, {c.first + 17, 24}, {45000, 41}, {99990, 10}, {0, 17}};
    for (const auto& range : kRanges) {
      if (range.offset + range.size > kLength) continue;
      const uint8_t* got = source.Read(range.offset, range.size);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(std::memcmp(got, bytes.data() + range.offset, range.size), 0);
    }
    if (c.ahead == kLength) EXPECT_EQ(source.GetFileReads(), readsAhead);
    // Past the end of the file there is nothing to give.
    EXPECT_EQ(source.Read(kLength - 5, 10), nullptr);
    EXPECT_EQ(source.Read(-1, 1), nullptr);
  }
}

// Outside the part read ahead, a block's header and its samples come from one read.
TEST(TStatisticsBlockSourceTest, AHeaderAndItsSamplesTakeOneRead) {
  const std::vector<uint8_t> bytes = Bytes();
  testfiles::TempDir folder;
  const std::string path = folder.Path("current.kvr");
  testfiles::WriteBytes(path, bytes);
  TStatisticsBlockSource source(platform::FileSystem::Real(), TString(path.c_str()));
  ASSERT_TRUE(source.Open());
  ASSERT_NE(source.Read(1000, 17), nullptr);
  ASSERT_NE(source.Read(1017, 3 * 8), nullptr);
  EXPECT_EQ(source.GetFileReads(), 1u);
  // A block larger than the window is read whole.
  const uint8_t* large = source.Read(20000, 3 * TStatisticsBlockSource::kWindow);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(std::memcmp(large, bytes.data() + 20000, 3 * TStatisticsBlockSource::kWindow), 0);
  EXPECT_EQ(source.GetFileReads(), 2u);
}

TEST(TStatisticsBlockSourceTest, AMissingFileDoesNotOpen) {
  testfiles::TempDir folder;
  TStatisticsBlockSource source(platform::FileSystem::Real(),
                                TString(folder.Path("none.kvr").c_str()));
  EXPECT_FALSE(source.Open());
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.Read(0, 1), nullptr);
}

}  // namespace
}  // namespace ov
