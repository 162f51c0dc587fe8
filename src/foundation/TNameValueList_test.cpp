#include "foundation/TNameValueList.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(TNameValueListTest, LookupsByExactNameAndByContainedText) {
  TNameValueList list;
  list.AddPair("lstGroups", "1");
  list.AddPair("lstGroups", "2");
  list.AddPair("btnCancel.x", "10");
  list.AddPair("txtName", " \tname \r\n");
  TString value = "unchanged";
  EXPECT_FALSE(list.GetValue("btnCancel", &value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(list.FindNth("btnCancel", 0), nullptr);
  ASSERT_NE(list.FindNthContaining("btnCancel", 0), nullptr);
  EXPECT_EQ(list.FindNthContaining("btnCancel", 0)->GetName(), "btnCancel.x");
  EXPECT_EQ(list.FindNthContaining("btncancel", 0), nullptr);
  EXPECT_EQ(list.FindNthContaining("lst", 1)->GetValue(), "2");
  EXPECT_EQ(list.FindNth("lstGroups", 1)->GetValue(), "2");
  EXPECT_EQ(list.FindNth("lstGroups", 2), nullptr);
  EXPECT_TRUE(list.GetValue("txtName", &value));
  EXPECT_EQ(value, " \tname \r\n");
  EXPECT_TRUE(list.GetTrimmedValue("txtName", &value));
  EXPECT_EQ(value, "name");
}

TEST(TNameValueListTest, RemoveAllAndRemoveAllRecords) {
  TNameValueList list;
  list.AddPair("a", 1);
  TPropertyRecord row;
  row.AddValue("x", "y");
  list.GetRecords().AddTail(row);
  list.GetRecords().AddTail(row);
  list.RemoveAllRecords();
  EXPECT_EQ(list.GetRecords().GetCount(), 0);
  EXPECT_EQ(list.GetPairCount(), 1);
  list.GetRecords().AddTail(row);
  list.RemoveAll();
  EXPECT_EQ(list.GetPairCount(), 0);
  EXPECT_EQ(list.GetRecords().GetCount(), 0);
  list.AddPair("b", "2");
  EXPECT_EQ(list.GetPairCount(), 1);
}

}  // namespace
}  // namespace ov
