#include "foundation/TPropertyRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/TNameValueList.h"

namespace ov {
namespace {

TEST(TPropertyRecordTest, GetValueFindsTheFirstExactName) {
  TPropertyRecord record;
  record.AddValue("name", "first");
  record.AddValue("name", "second");
  record.AddValue("id", 42);
  TString value = "old";
  EXPECT_TRUE(record.GetValue("name", &value));
  EXPECT_EQ(value, "first");
  EXPECT_TRUE(record.GetValue("id", &value));
  EXPECT_EQ(value, "42");
  EXPECT_FALSE(record.GetValue("Name", &value));
  EXPECT_EQ(value, "");
  ASSERT_NE(record.FindNth("name", 1), nullptr);
  EXPECT_EQ(record.FindNth("name", 1)->GetValue(), "second");
  EXPECT_EQ(record.FindNth("name", 2), nullptr);
  EXPECT_EQ(record.FindNth("name", -1), nullptr);
}

// Look-ups through the shared index of a record's names give what a scan of its pairs gives,
// however the record was built, copied or moved.
TEST(TPropertyRecordTest, LookUpsMatchAScanOfThePairs) {
  TNameValueList form;
  form.AddPair("a", "form");
  form.AddPair("b", "x");
  static const struct {
    const char* label;
    TPropertyRecord (*make)(const TNameValueList& form);
  } kCases[] = {
      {"built by AddValue",
       [](const TNameValueList&) {
         TPropertyRecord r;
         r.AddValue("a", "1");
         r.AddValue("b", 2);
         r.AddValue("a", "3");
         return r;
       }},
      {"same names, another order",
       [](const TNameValueList&) {
         TPropertyRecord r;
         r.AddValue("b", 2);
         r.AddValue("a", "1");
         r.AddValue("a", "3");
         return r;
       }},
      {"with pairs from a form, then more",
       [](const TNameValueList& f) {
         TPropertyRecord r;
         r.AddValue("a", "1");
         r.AddPairs(f);
         r.AddValue("c", "4");
         return r;
       }},
      {"copied, then grown",
       [](const TNameValueList&) {
         TPropertyRecord r;
         r.AddValue("a", "1");
         TPropertyRecord copy(r);
         copy.AddValue("c", "4");
         r.AddValue("b", "5");
         return copy;
       }},
      {"moved, then grown",
       [](const TNameValueList&) {
         TPropertyRecord r;
         r.AddValue("a", "1");
         TPropertyRecord moved(std::move(r));
         moved.AddValue("b", "2");
         r.AddValue("c", "3");  // the moved-from record starts afresh
         EXPECT_EQ(r.GetPairCount(), 1);
         EXPECT_EQ(r.GetText("c"), "3");
         EXPECT_EQ(r.FindNth("a", 0), nullptr);
         return moved;
       }},
      {"assigned by move over another",
       [](const TNameValueList&) {
         TPropertyRecord r;
         r.AddValue("z", "9");
         TPropertyRecord other;
         other.AddValue("a", "1");
         r = std::move(other);
         return r;
       }},
  };
  static const char* const kNames[] = {"a", "b", "c", "z", "", "A"};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const TPropertyRecord record = c.make(form);
    TPtrArray<TNameValue> pairs;
    for (int i = 0; i < record.GetPairCount(); ++i) pairs.Add(record.GetPair(i));
    for (const char* name : kNames) {
      for (int n = -1; n < 4; ++n) {
        SCOPED_TRACE(std::string(name) + "#" + std::to_string(n));
        const TNameValue* expected = TNameValue::FindNth(pairs, name, n);
        const TNameValue* found = record.FindNth(name, n);
        ASSERT_EQ(found == nullptr, expected == nullptr);
        if (found != nullptr) {
          EXPECT_EQ(found->GetValue(), expected->GetValue());
          EXPECT_GE(found, &record.GetPair(0));
          EXPECT_LE(found, &record.GetPair(record.GetPairCount() - 1));
        }
      }
    }
  }
}

// Names from outside cannot grow the shared shapes without end: past the cap a record keeps
// its values and finds them by scanning.
TEST(TPropertyRecordTest, RecordsPastTheShapeCapStillFindTheirValues) {
  TPropertyRecord wide;
  for (int i = 0; i <= TPropertyShape::kMaxShapes; ++i) {
    wide.AddValue(TString::Formatted("cap-%d", i), i);
  }
  TPropertyRecord late;
  late.AddValue("cap-0", 0);
  late.AddValue("after-the-cap", "late");
  late.AddValue("after-the-cap", "later");
  EXPECT_EQ(wide.GetInt("cap-65536"), 65536);
  EXPECT_EQ(wide.GetInt("cap-17"), 17);
  ASSERT_NE(late.FindNth("after-the-cap", 1), nullptr);
  EXPECT_EQ(late.FindNth("after-the-cap", 1)->GetValue(), "later");
  EXPECT_EQ(late.GetText("cap-0"), "0");
}

TEST(TPropertyRecordTest, ChildrenAreCopiedWhenAddedAndCountedByIndex) {
  TPropertyRecord agent;
  agent.AddValue("agent", "ping");
  TPropertyRecord row;
  TPropertyRecord* child = row.AddChild(agent);
  agent.AddValue("later", "x");  // the child is a copy
  EXPECT_EQ(child->GetPairCount(), 1);
  ASSERT_EQ(row.GetChildCount(), 1);
  TRefPtr<TPropertyRecord> got = row.GetChild(0);
  EXPECT_EQ(got.Get(), child);
  EXPECT_EQ(child->GetRefCount(), 2);  // the list's and ours
  static const int kOutside[] = {-1, 1, 100};
  for (int index : kOutside) {
    SCOPED_TRACE(index);
    EXPECT_EQ(row.GetChild(index), nullptr);
  }
}

TEST(TPropertyRecordTest, CopiesShareChildrenButNotPairs) {
  TPropertyRecord child;
  child.AddValue("status", "ok");
  TPropertyRecord first;
  first.AddValue("object", "host");
  first.AddChild(child);
  TPropertyRecord copy(first);
  EXPECT_EQ(copy.GetChild(0).Get(), first.GetChild(0).Get());
  EXPECT_EQ(first.GetChild(0)->GetRefCount(), 3);  // two lists and the temporary

  // A change of a child through the copy is seen through the first record.
  copy.GetChild(0)->AddValue("status", "failed");
  EXPECT_EQ(first.GetChild(0)->GetPairCount(), 2);
  // A pair added to the copy is not.
  copy.AddValue("extra", "1");
  EXPECT_EQ(first.GetPairCount(), 1);
  EXPECT_EQ(copy.GetPairCount(), 2);

  // CopyFrom replaces pairs and children; assignment does the same.
  TPropertyRecord other;
  other.AddValue("only", "this");
  copy.CopyFrom(other);
  EXPECT_EQ(copy.GetPairCount(), 1);
  EXPECT_EQ(copy.GetChildCount(), 0);
  EXPECT_EQ(first.GetChild(0)->GetRefCount(), 2);
  copy = first;
  EXPECT_EQ(copy.GetChildCount(), 1);
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.GetPairCount(), 1);
}

TEST(TPropertyRecordTest, ChildOutlivesItsParentWhileReferenced) {
  TRefPtr<TPropertyRecord> kept;
  {
    TRefPtr<TPropertyRecord> parent(new TPropertyRecord);
    TPropertyRecord child;
    child.AddValue("a", "1");
    parent->AddChild(child);
    kept = parent->GetChild(0);
  }
  EXPECT_EQ(kept->GetRefCount(), 1);
  TString value;
  EXPECT_TRUE(kept->GetValue("a", &value));
}

TEST(TPropertyRecordTest, AddPairsAndAddChildrenFromAList) {
  TNameValueList list;
  list.AddPair("p1", "v1");
  list.AddPair("p2", 7);
  TPropertyRecord row;
  row.AddValue("r", "1");
  list.GetRecords().AddTail(row);
  row.AddValue("r", "2");
  list.GetRecords().AddTail(row);

  TPropertyRecord record;
  record.AddPairs(list);
  record.AddChildren(list);
  EXPECT_EQ(record.GetPairCount(), 2);
  EXPECT_EQ(record.GetPair(1).GetValue(), "7");
  ASSERT_EQ(record.GetChildCount(), 2);
  EXPECT_EQ(record.GetChild(0)->GetPairCount(), 1);
  EXPECT_EQ(record.GetChild(1)->GetPairCount(), 2);
  EXPECT_NE(record.GetChild(0).Get(), &list.GetRecords().GetAt(0));
}

}  // namespace
}  // namespace ov
