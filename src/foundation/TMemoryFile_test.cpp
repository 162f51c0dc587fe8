#include "foundation/TMemoryFile.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ov {
namespace {

TEST(TMemoryFileTest, WritesGrowTheBufferAndReadBackInOrder) {
  TMemoryFile file;
  std::vector<std::uint8_t> data(150);
  std::iota(data.begin(), data.end(), 0);
  EXPECT_EQ(file.Write(data.data(), 100), 100u);
  EXPECT_EQ(file.Write(data.data() + 100, 50), 50u);
  EXPECT_EQ(file.GetLength(), 150);
  EXPECT_EQ(file.Tell(), 150);
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Seek(0, 0), 0);
  std::vector<std::uint8_t> got(150);
  EXPECT_EQ(file.Read(got.data(), 150), 1u);
  EXPECT_EQ(got, data);
  EXPECT_EQ(file.GetData(), data);
  EXPECT_FALSE(file.IsEncrypted());
  EXPECT_EQ(file.GetName(), "Memfile");
  EXPECT_EQ(file.GetHandle(), nullptr);
}

TEST(TMemoryFileTest, ReadPastTheSizeIsRefused) {
  TMemoryFile file;
  const std::uint32_t value = 0x11223344;
  file.WriteLong(&value);
  file.Seek(2, 0);
  std::uint32_t got = 99;
  EXPECT_EQ(file.ReadLong(&got), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file.Tell(), 2);
  // A string whose length runs past the end is a read error, not an over-read.
  TMemoryFile damaged;
  const std::uint32_t length = 1000;
  damaged.WriteLong(&length);
  damaged.Write("abc", 3);
  damaged.Seek(0, 0);
  TString text;
  EXPECT_ANY_THROW(damaged.ReadString(&text));
}

TEST(TMemoryFileTest, SeekOrigins) {
  TMemoryFile file;
  file.Write("0123456789", 10);
  static const struct {
    std::int64_t offset;
    int origin;
    int result;
    std::int64_t position;
  } kCases[] = {
      {3, 0, 0, 3}, {2, 1, 0, 5}, {-4, 2, 0, 6}, {1, 7, -1, 6}, {-20, 1, -1, 6}, {0, 2, 0, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
    EXPECT_EQ(file.Tell(), c.position);
  }
  // Writing past the end fills the gap with zeros.
  file.Seek(12, 0);
  file.Write("x", 1);
  EXPECT_EQ(file.GetLength(), 13);
  EXPECT_EQ(file.GetData()[10], 0);
}

TEST(TMemoryFileTest, TypedValuesAndStringsRoundTrip) {
  TMemoryFile file;
  const std::uint16_t s = 0x1234;
  file.WriteShort(&s);
  file.WriteString("mail part");
  EXPECT_EQ(file.GetLength(), 2 + 4 + 10);
  file.Seek(0, 0);
  std::uint16_t s2 = 0;
  TString text;
  file.ReadShort(&s2);
  file.ReadString(&text);
  EXPECT_EQ(s2, s);
  EXPECT_EQ(text, "mail part");
}

}  // namespace
}  // namespace ov
