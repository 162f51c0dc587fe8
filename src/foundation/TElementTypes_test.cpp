// The small records kept in TPtrArray: their defaults and how they copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "foundation/TPtrArray.h"
#include "foundation/TTimeRange.h"
#include "foundation/TValuePair.h"

namespace ov {
namespace {

TEST(TValuePairTest, DefaultsAndCopies) {
  const TValuePair fresh;
  EXPECT_EQ(fresh.position, 0);
  EXPECT_EQ(fresh.value, 0);

  static const struct {
    int32_t position;
    int32_t value;
  } kCases[] = {{0, 0}, {1, -1}, {INT32_MAX, INT32_MIN}, {-7, 123456}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.position);
    TValuePair original{c.position, c.value};
    TValuePair copy = original;
    EXPECT_EQ(copy.position, c.position);
    EXPECT_EQ(copy.value, c.value);
    copy.position ^= 1;
    copy.value ^= 1;
    EXPECT_EQ(original.position, c.position);  // the copy shares nothing
    EXPECT_EQ(original.value, c.value);

    TPtrArray<TValuePair> list;
    list.Add(original);
    TPtrArray<TValuePair> listCopy(list);
    list.GetAt(0).value ^= 2;
    ASSERT_EQ(listCopy.GetCount(), 1);
    EXPECT_EQ(listCopy.GetAt(0), original);
    TPtrArray<TValuePair> assigned;
    assigned = listCopy;
    EXPECT_EQ(assigned.GetAt(0), original);
  }
}

TEST(TTimeRangeTest, DefaultsAndCopies) {
  const std::int64_t before = std::time(nullptr);
  const TTimeRange fresh;
  const std::int64_t after = std::time(nullptr);
  EXPECT_EQ(fresh.value1, 0u);
  EXPECT_EQ(fresh.value2, 0u);
  EXPECT_EQ(fresh.value3, 0u);
  // Both times are the moment the range was made.
  EXPECT_GE(fresh.start.GetValue(), before);
  EXPECT_LE(fresh.start.GetValue(), after);
  EXPECT_GE(fresh.end.GetValue(), before);
  EXPECT_LE(fresh.end.GetValue(), after);

  static const struct {
    uint32_t value1;
    uint32_t value2;
    std::int64_t start;
    std::int64_t end;
    uint32_t value3;
  } kCases[] = {
      {0, 0, 0, 0, 0},
      {1, 2, 1700000000, 1700003600, 3},
      {UINT32_MAX, 0, -1, 4102444800, UINT32_MAX},  // a 64-bit end past 2038 stays whole
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.start);
    TTimeRange original;
    original.value1 = c.value1;
    original.value2 = c.value2;
    original.start = TTime(c.start);
    original.end = TTime(c.end);
    original.value3 = c.value3;
    TTimeRange copy = original;
    EXPECT_EQ(copy.value1, c.value1);
    EXPECT_EQ(copy.value2, c.value2);
    EXPECT_EQ(copy.start.GetValue(), c.start);
    EXPECT_EQ(copy.end.GetValue(), c.end);
    EXPECT_EQ(copy.value3, c.value3);
    copy.value1 ^= 1;
    copy.end = TTime(c.end + 1);
    EXPECT_EQ(original.value1, c.value1);  // the copy shares nothing
    EXPECT_EQ(original.end.GetValue(), c.end);

    TPtrArray<TTimeRange> list;
    list.Add(original);
    TPtrArray<TTimeRange> listCopy(list);
    list.GetAt(0).start = TTime(c.start + 5);
    ASSERT_EQ(listCopy.GetCount(), 1);
    EXPECT_EQ(listCopy.GetAt(0), original);
  }
}

}  // namespace
}  // namespace ov
