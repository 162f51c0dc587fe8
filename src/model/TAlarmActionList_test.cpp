#include "model/TAlarmActionList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TIdCounter.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

TRefPtr<TAlarmAction> Action(uint32_t id, uint32_t position, uint32_t type = 1) {
  TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
  action->SetId(id);
  action->SetPosition(position);
  action->SetType(type);
  return action;
}

std::string Order(const TAlarmActionList& list) {
  std::string out;
  for (int i = 0; i < list.GetActionCount(); ++i) {
    if (!out.empty()) out += ",";
    out += std::to_string(list.GetActionAt(i)->GetId());
  }
  return out;
}

TEST(TAlarmActionListTest, AddKeepsPositionOrderAndAddingOrderWithinAPosition) {
  static const struct {
    std::vector<uint32_t> positions;  // action i has id i + 1
    const char* order;
  } kCases[] = {
      {{1, 2, 1}, "1,3,2"},
      {{3, 2, 1}, "3,2,1"},
      {{2, 2, 2}, "1,2,3"},
      {{0xFFFFFFFFu, 1}, "2,1"},  // positions compare unsigned
      {{}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.order);
    TAlarmActionList list;
    uint32_t id = 0;
    for (uint32_t position : c.positions) list.AddAction(Action(++id, position));
    EXPECT_EQ(Order(list), c.order);
  }
}

TEST(TAlarmActionListTest, RepositionPlacesBehindEqualPositions) {
  TAlarmActionList list;
  TRefPtr<TAlarmAction> moved = Action(1, 1);
  list.AddAction(moved);
  list.AddAction(Action(2, 2));
  list.AddAction(Action(3, 2));
  list.AddAction(Action(4, 3));
  moved->SetPosition(2);
  list.RepositionAction(moved);
  EXPECT_EQ(Order(list), "2,3,1,4");
  moved->SetPosition(9);
  list.RepositionAction(moved);
  EXPECT_EQ(Order(list), "2,3,4,1");
  // An action that is not in the list is not added.
  list.RepositionAction(Action(5, 1));
  EXPECT_EQ(Order(list), "2,3,4,1");
}

TEST(TAlarmActionListTest, FindsAndRemoves) {
  TAlarmActionList list;
  list.AddAction(Action(10, 1, 2));
  list.AddAction(Action(5, 2, 2));
  list.AddAction(Action(7, 3, 1));
  EXPECT_EQ(list.FindAction(5)->GetId(), 5u);
  EXPECT_EQ(list.FindAction(6), nullptr);
  // The first of the type in list order, not the lowest id.
  EXPECT_EQ(list.FindActionByType(2)->GetId(), 10u);
  EXPECT_EQ(list.FindActionByType(9), nullptr);
  EXPECT_EQ(list.GetActionAt(3), nullptr);
  EXPECT_EQ(list.GetActionAt(-1), nullptr);
  list.RemoveAction(0);
  list.RemoveAction(7);
  EXPECT_EQ(Order(list), "5,7");
}

TEST(TAlarmActionListTest, BlockRoundTrip) {
  TempDir dir;
  TAlarmActionList list;
  list.SetId(12);
  list.SetName("Night");
  list.SetDescription("Wake the operator");
  list.AddAction(Action(13, 1));
  list.AddAction(Action(14, 2, 6));
  const std::string first = dir.Path("first.kvd");
  testfiles::WriteDataFile(first, [&](TDataFile& file) { list.Save(file); });

  TDataFile layout;
  ASSERT_TRUE(testfiles::OpenAtEntry(layout, first, "TAVRIX_AA_LIST"));
  const std::string text = testfiles::BlockLayout(layout);
  EXPECT_EQ(text.substr(0, 62), "TAVRIX_LIST_NM:16,TAVRIX_LIST_DS:32,TAVRIX_LIST_ID:8,TAVRIX_AA");

  TAlarmActionList loaded;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, first, "TAVRIX_AA_LIST"));
  loaded.Load(in);
  EXPECT_EQ(loaded.GetId(), 12u);
  EXPECT_EQ(loaded.GetName(), "Night");
  EXPECT_EQ(loaded.GetDescription(), "Wake the operator");
  EXPECT_EQ(Order(loaded), "13,14");
  EXPECT_EQ(loaded.GetActionAt(1)->GetType(), 6u);
  const std::string second = dir.Path("second.kvd");
  testfiles::WriteDataFile(second, [&](TDataFile& file) { loaded.Save(file); });
  EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second));
}

TEST(TAlarmActionListTest, LoadWithoutIdAndLoadRaisingTheCounter) {
  TempDir dir;
  const uint32_t bigId = GetIdCounter().GetCurrent() + 400;
  testfiles::WriteDataFile(dir.Path("a.kvd"), [&](TDataFile& file) {
    file.BeginEntry("TAVRIX_AA_LIST");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    file.BeginEntry("TAVRIX_LIST_NM");
    file.GetFile()->WriteString("No id");
    file.EndEntry(0, 0);
    file.BeginEntry("OTHER");
    file.EndEntry(0, 0);
    file.EndSubDir();
    TAlarmActionList withId;
    withId.SetId(bigId);
    withId.Save(file);
  });
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, dir.Path("a.kvd"), "TAVRIX_AA_LIST"));
  TAlarmActionList noId;
  noId.Load(in);
  EXPECT_EQ(noId.GetName(), "No id");
  EXPECT_EQ(noId.GetId(), 0u);
  EXPECT_EQ(noId.GetActionCount(), 0);
  ASSERT_EQ(in.GetNext(), "TAVRIX_AA_LIST");
  TAlarmActionList withId;
  withId.Load(in);
  EXPECT_EQ(withId.GetId(), bigId);
  EXPECT_GE(GetIdCounter().GetCurrent(), bigId);
  EXPECT_GT(GetIdCounter().NextId(), bigId);
}

}  // namespace
}  // namespace ov
