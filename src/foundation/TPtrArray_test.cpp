#include "foundation/TPtrArray.h"

#include <gtest/gtest.h>

#include "foundation/TString.h"

namespace ov {
namespace {

TEST(TPtrArrayTest, GrowthKeepsOneSlotFree) {
  TPtrArray<int*> array;
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 20);
  static int values[40];
  static const struct {
    int adds;  // elements in the array after the adds
    int capacity;
  } kSteps[] = {{19, 20}, {20, 30}, {29, 30}, {30, 40}, {40, 50}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.adds);
    while (array.GetCount() < step.adds) array.Add(&values[array.GetCount()]);
    EXPECT_EQ(array.GetCapacity(), step.capacity);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(array.GetAt(i), &values[i]);
}

TEST(TPtrArrayTest, Removal) {
  static int v[16];
  struct Case {
    const char* name;
    int count;
    bool autoShrink;
    int capacity;  // set before filling
    int index;
    int countAfter;
    int capacityAfter;
  };
  static const Case kCases[] = {
      {"tail with shrink", 15, true, 30, -1, 14, 14},
      {"tail without shrink", 15, false, 30, -1, 14, 30},
      {"tail, still half full", 15, true, 20, -1, 14, 20},
      {"tail of empty", 0, false, 20, -1, 0, 20},
      {"only element at 0", 1, false, 20, 0, 0, 30},
      {"only element, tail, shrink", 1, true, 20, -1, 0, 0},
      {"middle", 5, false, 20, 2, 4, 4},
      {"out of range ignored", 3, false, 20, 7, 3, 20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TPtrArray<int*> array;
    array.SetAutoShrink(c.autoShrink);
    array.SetCapacity(c.capacity);
    for (int i = 0; i < c.count; ++i) array.Add(&v[i]);
    array.RemoveAt(c.index);
    EXPECT_EQ(array.GetCount(), c.countAfter);
    EXPECT_EQ(array.GetCapacity(), c.capacityAfter);
  }
}

TEST(TPtrArrayTest, RemoveAtKeepsOrder) {
  static int v[5];
  TPtrArray<int*> array;
  for (int& x : v) array.Add(&x);
  array.RemoveAt(1);
  ASSERT_EQ(array.GetCount(), 4);
  EXPECT_EQ(array.GetAt(0), &v[0]);
  EXPECT_EQ(array.GetAt(1), &v[2]);
  EXPECT_EQ(array.GetAt(3), &v[4]);
}

TEST(TPtrArrayTest, EmptyAfterShrinkGrowsByStep) {
  static int v;
  TPtrArray<int*> array;
  array.SetAutoShrink(true);
  array.Add(&v);
  array.RemoveAt(-1);
  EXPECT_EQ(array.GetCapacity(), 0);
  array.Add(&v);
  EXPECT_EQ(array.GetCapacity(), 10);
  EXPECT_EQ(array.GetAt(0), &v);
}

TEST(TPtrArrayTest, GrowTrim) {
  TPtrArray<TString> array;
  for (int i = 0; i < 5; ++i) array.Add(TString::Formatted("%d", i));
  array.Grow(true);
  EXPECT_EQ(array.GetCapacity(), 5);
  array.Add(TString("5"));
  EXPECT_EQ(array.GetCapacity(), 15);
  array.Grow(false);
  EXPECT_EQ(array.GetCapacity(), 25);
  array.SetCapacity(2);  // never below the count
  EXPECT_EQ(array.GetCapacity(), 6);
}

TEST(TPtrArrayTest, RemoveHead) {
  TPtrArray<TString> array;
  for (const char* s : {"a", "b", "c"}) array.Add(TString(s));
  EXPECT_EQ(array.RemoveHead(), "a");
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetCapacity(), 2);
  EXPECT_EQ(array.GetAt(0), "b");
  EXPECT_EQ(array.GetAt(1), "c");
  EXPECT_EQ(array.RemoveHead(), "b");
  EXPECT_EQ(array.RemoveHead(), "c");
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 11);
  EXPECT_EQ(array.RemoveHead(), "");
}

TEST(TPtrArrayTest, CopyAndDeleteData) {
  TPtrArray<TString> array;
  array.SetAutoShrink(true);
  for (int i = 0; i < 25; ++i) array.Add(TString::Formatted("%d", i));
  TPtrArray<TString> copy(array);
  ASSERT_EQ(copy.GetCount(), 25);
  EXPECT_TRUE(copy.GetAutoShrink());
  EXPECT_EQ(copy.GetCapacity(), 30);
  EXPECT_EQ(copy.GetAt(24), "24");
  *copy.ElementAt(0) = "changed";
  EXPECT_EQ(array.GetAt(0), "0");
  array.DeleteData();
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  int n = 0;
  for (const TString& s : copy) n += s.GetLength() > 0 ? 1 : 0;
  EXPECT_EQ(n, 25);
}

TEST(TPtrArrayTest, ShouldShrink) {
  TPtrArray<int> array;
  EXPECT_FALSE(array.ShouldShrink());
  array.SetAutoShrink(true);
  EXPECT_TRUE(array.ShouldShrink());
  for (int i = 0; i < 9; ++i) array.Add(i);
  EXPECT_TRUE(array.ShouldShrink());  // 2 * 9 < 20
  array.Add(9);
  EXPECT_FALSE(array.ShouldShrink());
}

}  // namespace
}  // namespace ov
