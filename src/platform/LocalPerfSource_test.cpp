#include "platform/LocalPerfSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ComputerName.h"
#include "platform/PerfDataLayout.h"

namespace ov::platform {
namespace {

uint32_t ObjectCount(const std::vector<uint8_t>& block) {
  return LoadU32(block.data() + perf_block::kNumObjectTypes);
}

// The name indexes of a block's objects, in block order.
std::vector<uint32_t> ObjectIndexes(const std::vector<uint8_t>& block) {
  std::vector<uint32_t> indexes;
  std::size_t at = LoadU32(block.data() + perf_block::kHeaderLength);
  for (uint32_t i = 0; i < ObjectCount(block); ++i) {
    indexes.push_back(LoadU32(block.data() + at + perf_object::kObjectNameTitleIndex));
    at += LoadU32(block.data() + at + perf_object::kTotalByteLength);
  }
  return indexes;
}

uint32_t IndexOf(const std::string& name) {
  for (const auto& [index, text] : LocalPerfSource::CounterNames()) {
    if (text == name) return index;
  }
  return 0;
}

TEST(LocalPerfSourceTest, CounterNamesArePairsEndedByAnEmptyText) {
  LocalPerfSource source;
  std::vector<uint8_t> text;
  ASSERT_EQ(source.LoadCounterNames("localhost", text), kPerfSuccess);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[text.size() - 1], 0);
  EXPECT_EQ(text[text.size() - 2], 0);
  const std::string all(text.begin(), text.end());
  EXPECT_NE(all.find(std::string("\0Processor\0", 11)), std::string::npos);
}

TEST(LocalPerfSourceTest, OtherHostsAreRefused) {
  LocalPerfSource source;
  std::vector<uint8_t> text;
  EXPECT_EQ(source.LoadCounterNames("192.0.2.1", text), kPerfBadNetPath);
  std::vector<uint8_t> buffer(100000);
  uint32_t size = 0;
  EXPECT_EQ(source.QueryData("192.0.2.1", "Global ", buffer, size), kPerfBadNetPath);
  EXPECT_EQ(source.ConnectShare("192.0.2.1", "user", "password"), 0);
}

TEST(LocalPerfSourceTest, SmallBufferAsksForMore) {
  LocalPerfSource source;
  std::vector<uint8_t> buffer(16);
  uint32_t size = 0;
  ASSERT_EQ(source.QueryData("", "Global ", buffer, size), kPerfMoreData);
  ASSERT_GT(size, 16u);
  buffer.resize(size + 4096);
  ASSERT_EQ(source.QueryData("", "Global ", buffer, size), kPerfSuccess);
  buffer.resize(size);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), std::string("P\0E\0R\0F\0", 8));
  EXPECT_EQ(LoadU32(buffer.data() + perf_block::kTotalByteLength), size);
  EXPECT_EQ(ObjectCount(buffer), 6u);
}

TEST(LocalPerfSourceTest, ItemsPickTheObjects) {
  LocalPerfSource source;
  static const struct {
    std::string items;
    std::vector<uint32_t> objects;
  } kCases[] = {
      {std::to_string(IndexOf("Memory")) + " ", {IndexOf("Memory")}},
      {std::to_string(IndexOf("Process")) + " " + std::to_string(IndexOf("Processor")) + " ",
       {IndexOf("Processor"), IndexOf("Process")}},
      {"Network Interface ", {}},
      {"", {}},
      {"99999 ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.items);
    std::vector<uint8_t> block;
    EXPECT_FALSE(source.BuildBlock(c.items, block));
    EXPECT_EQ(ObjectIndexes(block), c.objects);
  }
}

TEST(LocalPerfSourceTest, DamagedFixtureLeavesObjectsOutWithAClearError) {
  LocalPerfSource source("testdata/proc/bad");
  std::vector<uint8_t> block;
  Error error = source.BuildBlock("Global ", block);
  ASSERT_TRUE(error);
  EXPECT_NE(error.Text().find("testdata/proc/bad/stat"), std::string::npos) << error.Text();
  // Every object of this fixture is damaged except the processes (there are none: an empty
  // list) and the disks of its mount table (unreadable: left out too).
  EXPECT_EQ(ObjectIndexes(block), (std::vector<uint32_t>{IndexOf("Process")}));
  EXPECT_TRUE(source.LastError());

  LocalPerfSource good("testdata/proc/good");
  EXPECT_FALSE(good.BuildBlock("Global ", block));
  EXPECT_EQ(ObjectCount(block), 6u);
  EXPECT_FALSE(good.LastError());
}

}  // namespace
}  // namespace ov::platform
