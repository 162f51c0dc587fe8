#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actions/TSchedule.h"
#include "actions/TScheduleBlock.h"
#include "actions/TScheduleRule.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/CalendarTestBase.h"
#include "testing/TModelTestCore.h"

namespace ov {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

class TSchedulePageValuesTest : public TCalendarTestBase {
 protected:
  static TPairs Pairs(const TNameValueList& list) {
    TPairs pairs;
    for (int i = 0; i < list.GetPairCount(); ++i) {
      pairs.emplace_back(list.GetPair(i).GetName().Str(), list.GetPair(i).GetValue().Str());
    }
    return pairs;
  }
  static TPairs Pairs(const TPropertyRecord& record) {
    TPairs pairs;
    for (int i = 0; i < record.GetPairCount(); ++i) {
      pairs.emplace_back(record.GetPair(i).GetName().Str(), record.GetPair(i).GetValue().Str());
    }
    return pairs;
  }
  static std::string Value(const TNameValueList& list, const char* name) {
    return list.GetText(name).Str();
  }
  static TRefPtr<TScheduleRule> Rule(std::uint32_t id, std::uint32_t dayFlags, std::uint32_t flags,
                                     std::initializer_list<std::uint32_t> operators) {
    TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
    rule->SetId(id);
    rule->SetDayFlags(dayFlags);
    rule->SetFlags(flags);
    rule->SetTimeFrom(Local(2024, 1, 1, 8, 0));
    rule->SetTimeTo(Local(2024, 1, 1, 17, 30));
    for (std::uint32_t op : operators) rule->AddOperator(op);
    return rule;
  }
  static std::string Links(int schedule, int block, int rule) {
    const std::string ids = "scheduleid=" + std::to_string(schedule) +
                            "&blockid=" + std::to_string(block) + "&ruleid=" + std::to_string(rule);
    return "<img src=\"img/pil_menu.gif\" width=6 height=8 border=0>"
           "<a title=\"Edit rule\" href=\"settings.schedule_editrule.xsi?" + ids +
           "\">Edit rule</a>&nbsp;&nbsp;"
           "<img src=\"img/pil_menu.gif\" width=6 height=8 border=0>"
           "<a title=\"Delete rule\" href=\"settings.schedule_deleterule.xsi?" + ids +
           "\">Delete rule</a>";
  }
};

INSTANTIATE_TEST_SUITE_P(Zones, TSchedulePageValuesTest, testing::Values("Europe/Berlin", "UTC"),
                         ZoneName);

TEST_P(TSchedulePageValuesTest, ScheduleValuesInTheirOrder) {
  const TTime now = At(2024, 5, 10, 12);
  TSchedule schedule;
  schedule.SetId(12);
  schedule.SetName("On <call>");
  schedule.SetDescription("Week & weekend");
  schedule.SetType(2);
  schedule.SetFlags(TSchedule::kFlagEndDate | TSchedule::kFlagStartDate);
  schedule.SetActiveFrom(Local(2024, 5, 1, 9, 5));
  schedule.SetActiveTo(Local(2024, 6, 30, 18, 45));
  TNameValueList values;
  schedule.FillTemplateValues(values, now);
  EXPECT_EQ(Pairs(values),
            (TPairs{{"flags", "5"},
                    {"name", "On <call>"},
                    {"id", "12"},
                    {"description", "Week & weekend"},
                    {"type", "2"},
                    {"typestring", "Service downtime"},
                    {"activenow", "1"},
                    {"activestring", "2024-05-01 -- 2024-06-30"},
                    {"activestart", std::to_string(Local(2024, 5, 1, 9, 5).GetValue())},
                    {"activeend", std::to_string(Local(2024, 6, 30, 18, 45).GetValue())},
                    {"activestartstring", "2024-05-01"},
                    {"activeendstring", "2024-06-30"},
                    {"activestarttimestring", "09:05"},
                    {"activeendtimestring", "18:45"}}));
}

TEST_P(TSchedulePageValuesTest, TypeAndActiveTexts) {
  static const struct {
    const char* name;
    std::uint32_t type;
    std::uint32_t flags;
    bool end;
    const char* typeText;
    const char* active;
    const char* endText;
  } kCases[] = {
      {"operators with end", 1, TSchedule::kFlagEndDate, true, "Operator schedule",
       "2024-05-01 -- 2024-06-30", "2024-06-30"},
      {"downtime, end date not used", 2, 0, true, "Service downtime", "2024-05-01 -- ",
       "2024-06-30"},
      {"events without end", 3, TSchedule::kFlagEndDate, false, "Event schedule",
       "2024-05-01 -- ", ""},
      {"unknown type", 7, 0, false, "", "2024-05-01 -- ", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSchedule schedule;
    schedule.SetType(c.type);
    schedule.SetFlags(c.flags);
    schedule.SetActiveFrom(Local(2024, 5, 1, 9));
    schedule.SetActiveTo(c.end ? Local(2024, 6, 30) : TTime(0));
    EXPECT_EQ(schedule.GetTypeString(), c.typeText);
    EXPECT_EQ(schedule.GetActiveString(), c.active);
    EXPECT_EQ(schedule.GetEndDateString(), c.endText);
    EXPECT_EQ(schedule.GetEndTimeString().IsEmpty(), !c.end);
  }
}

TEST_P(TSchedulePageValuesTest, BlockLengthsAndDates) {
  // 2024-01-08 is a Monday; the schedule repeats blocks of 7, 0 and 1 days.
  static const struct {
    const char* name;
    int index;
    const char* lengthText;
    const char* activeNow;
    const char* dates;
  } kCases[] = {
      {"a week", 0, "7 days", "1", "Mon, 08 Jan - Sun, 14 Jan"},
      {"no day", 1, "End of block", "0", "Mon, 15 Jan"},
      {"one day", 2, "1 day", "0", "Mon, 15 Jan"},
  };
  TSchedule schedule;
  schedule.SetId(4);
  schedule.SetActiveFrom(Local(2024, 1, 8, 10));
  const std::int32_t lengths[] = {7, 0, 1};
  for (std::uint32_t i = 0; i < 3; ++i) {
    TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
    block->SetId(40 + i);
    block->SetLength(lengths[i]);
    schedule.AddBlock(block);
  }
  TNameValueList values;
  const TOperatorNames logins;
  schedule.FillTemplateValuesWithBlocks(values, At(2024, 1, 8, 12), &logins);
  EXPECT_EQ(Value(values, "id"), "4");
  ASSERT_EQ(values.GetRecords().GetCount(), 3);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPropertyRecord& block = values.GetRecords().GetAt(c.index);
    EXPECT_EQ(block.GetText("id"), TString::Formatted("%d", 40 + c.index));
    EXPECT_EQ(block.GetText("length"), TString::Formatted("%d", lengths[c.index]));
    EXPECT_EQ(block.GetText("lengthstring"), c.lengthText);
    EXPECT_EQ(block.GetText("activenow"), c.activeNow);
    EXPECT_EQ(block.GetText("blockstart_string"), c.dates);
    EXPECT_EQ(block.GetText("description"), "");
  }
  std::vector<std::string> names;
  for (const auto& pair : Pairs(values.GetRecords().GetAt(2))) names.push_back(pair.first);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "length", "activenow", "lengthstring",
                                             "description", "blockstart_string"}));

  // The last day of the cycle belongs to the one-day block; the next day a new cycle begins
  // and the week's dates move with it.
  TNameValueList last;
  schedule.FillTemplateValuesWithBlocks(last, At(2024, 1, 15, 12), nullptr);
  EXPECT_EQ(last.GetRecords().GetAt(2).GetText("activenow"), "1");
  EXPECT_EQ(last.GetRecords().GetAt(0).GetText("activenow"), "0");
  TNameValueList next;
  schedule.FillTemplateValuesWithBlocks(next, At(2024, 1, 16, 12), nullptr);
  EXPECT_EQ(next.GetRecords().GetAt(0).GetText("blockstart_string"),
            "Tue, 16 Jan - Mon, 22 Jan");
}

TEST_P(TSchedulePageValuesTest, RuleSummaryIsExactMarkup) {
  const TOperatorNames names = {{5, TString("alice")}, {6, TString("<b>x</b>")}};
  const std::string head = "<b>#2</b>&nbsp;" + Links(3, 30, 77) + "<br>";
  static const struct {
    const char* name;
    std::uint32_t dayFlags;
    std::uint32_t flags;
    std::vector<std::uint32_t> operators;
    bool locked;
    const char* rest;
  } kCases[] = {
      {"with operators", 65, 1, {5, 9, 6}, false,
       "Days: Sun,Sat<br>Hours: 08:00 to 17:30<br>Operator(s): alice,&lt;b&gt;x&lt;/b&gt;<br><hr>"},
      {"lookup fails", 65, 1, {5}, true, "Days: Sun,Sat<br>Hours: 08:00 to 17:30<br><hr>"},
      {"no operators", 2 | 4, 0, {}, false, "Days: Mon,Tue<br>Hours: All hours<br>Operator(s): <br><hr>"},
      {"no days", 0, 0, {5}, false, "Days: <br>Hours: All hours<br>Operator(s): alice<br><hr>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TScheduleRule> rule = Rule(77, c.dayFlags, c.flags, {});
    for (std::uint32_t op : c.operators) rule->AddOperator(op);
    TString out;
    rule->Describe(out, 3, 30, 2, c.locked ? nullptr : &names);
    EXPECT_EQ(out.Str(), head + c.rest);
  }
  TString out;
  Rule(77, 65, 1, {5})->Describe(out, 3, 30, 2, nullptr);
  EXPECT_EQ(out.Str(), head + "Days: Sun,Sat<br>Hours: 08:00 to 17:30<br><hr>");
}

TEST_P(TSchedulePageValuesTest, BlockDescriptionNumbersItsRules) {
  const TOperatorNames names = {{5, TString("alice")}};
  TScheduleBlock block;
  block.SetId(30);
  block.SetLength(1);
  block.AddRule(Rule(71, 1, 0, {5}));
  block.AddRule(Rule(72, 2, 0, {}));
  TNameValueList values;
  block.FillTemplateValues(values, 3, Local(2024, 1, 8), true, 0, 1, At(2024, 1, 8, 12),
                           &names);
  EXPECT_EQ(Value(values, "description"),
            "<b>#1</b>&nbsp;" + Links(3, 30, 71) +
                "<br>Days: Sun<br>Hours: All hours<br>Operator(s): alice<br><hr>"
                "<b>#2</b>&nbsp;" + Links(3, 30, 72) +
                "<br>Days: Mon<br>Hours: All hours<br>Operator(s): <br><hr>");
  EXPECT_EQ(std::string(TScheduleBlock::kMarkupValues[0]), "description");
}

TEST_P(TSchedulePageValuesTest, RuleEditorValues) {
  TRefPtr<TScheduleRule> rule = Rule(8, 65, 1, {4, 2});
  TNameValueList values;
  rule->FillTemplateValues(values);
  EXPECT_EQ(Pairs(values), (TPairs{{"id", "8"},
                                   {"dayflags", "65"},
                                   {"flags", "1"},
                                   {"timestartstring", "08:00"},
                                   {"timestopstring", "17:30"}}));
  ASSERT_EQ(values.GetRecords().GetCount(), 2);
  EXPECT_EQ(values.GetRecords().GetAt(0).GetText("operatorid"), "4");
  EXPECT_EQ(values.GetRecords().GetAt(1).GetText("operatorid"), "2");

  rule->SetTimeFrom(TTime(0));
  EXPECT_TRUE(rule->GetTimeFromString().IsEmpty());
  EXPECT_EQ(rule->GetTimeToString(), "17:30");
}

}  // namespace
}  // namespace ov
