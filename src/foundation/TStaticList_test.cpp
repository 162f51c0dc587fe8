#include "foundation/TStaticList.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/TRefPtr.h"

namespace ov {
namespace {

TEST(TStaticListTest, GrowsByFifty) {
  TStaticList<int> list;
  EXPECT_EQ(list.GetCapacity(), 55);
  for (int i = 0; i < 55; ++i) list.Add(i);
  EXPECT_EQ(list.GetCapacity(), 55);
  list.Add(55);
  EXPECT_EQ(list.GetCapacity(), 105);
  EXPECT_EQ(list.GetCount(), 56);
  EXPECT_EQ(list.GetAt(55), 55);
}

TEST(TStaticListTest, Removals) {
  TStaticList<int> list;
  for (int i = 0; i < 5; ++i) list.Add(i * 10);
  EXPECT_EQ(list.RemoveAt(1), 10);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetAt(1), 20);
  EXPECT_EQ(list.RemoveTail(), 40);
  EXPECT_EQ(list.GetCount(), 3);
}

TEST(TStaticListTest, InvalidRemovalsThrow) {
  static const struct {
    const char* name;
    int count;
    int index;  // -2: RemoveTail
    const char* text;
  } kCases[] = {
      {"tail of empty", 0, -2, "TStaticList::RemoveTail(), trying to remove on empty list"},
      {"index at count", 3, 3, "TStaticList::RemoveAt(3) is invalid index"},
      {"negative index", 3, -1, "TStaticList::RemoveAt(-1) is invalid index"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStaticList<int> list;
    for (int i = 0; i < c.count; ++i) list.Add(i);
    try {
      if (c.index == -2) {
        list.RemoveTail();
      } else {
        list.RemoveAt(c.index);
      }
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(list.GetCount(), c.count);
  }
}

class TLink : public TRefCounted {};

TEST(TStaticListTest, HoldersKeepExactCounts) {
  TRefPtr<TLink> link(new TLink);
  {
    TStaticList<TRefPtr<TLink>> list;
    for (int i = 0; i < 60; ++i) list.Add(link);
    EXPECT_EQ(link->GetRefCount(), 61);
    list.RemoveAt(0);
    EXPECT_EQ(link->GetRefCount(), 60);
    TRefPtr<TLink> tail = list.RemoveTail();
    EXPECT_EQ(link->GetRefCount(), 60);
  }
  EXPECT_EQ(link->GetRefCount(), 1);
}

}  // namespace
}  // namespace ov
