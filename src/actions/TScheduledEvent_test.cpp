#include "actions/TScheduledEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "model/TAlarmAction.h"
#include "testing/CalendarTestBase.h"
#include "testing/TBlockFile.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

class TScheduledEventTest : public TCalendarTestBase {
 protected:
  static std::vector<std::string> Params(const TScheduledEvent& event) {
    std::vector<std::string> params;
    for (int i = 0; i < TScheduledEvent::kParamCount; ++i) params.push_back(event.GetParam(i).Str());
    return params;
  }
  static void PutParams(TDataFile& file, const char* key, std::vector<const char*> texts) {
    file.BeginEntry(key);
    for (const char* text : texts) file.GetFile()->WriteString(TString(text));
    file.EndEntry(0, 0);
  }
};

INSTANTIATE_TEST_SUITE_P(Zones, TScheduledEventTest, testing::Values("Europe/Berlin", "UTC"),
                         ZoneName);

TEST_P(TScheduledEventTest, NewEventDefaults) {
  const TTime now = At(2024, 5, 1, 10, 17, 33);
  TScheduledEvent event(now);
  EXPECT_EQ(event.GetId(), 0u);
  EXPECT_EQ(event.GetActionType(), 0u);
  EXPECT_EQ(event.GetActiveFrom(), now);
  EXPECT_EQ(event.GetActiveTo(), now);
  EXPECT_EQ(event.GetLastRun().GetValue(), 0);
  EXPECT_EQ(event.GetFlags(), 0u);
  EXPECT_EQ(event.GetDayFlags(), 0u);
  EXPECT_EQ(Params(event), std::vector<std::string>(10));
}

TEST_P(TScheduledEventTest, LoadClearsTheUnusedFlagAndHandlesIds) {
  const std::uint32_t id = RaisingId();
  const std::string path = m_dir.File("event.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    OpenBlock(file, "EVENT_START");
    PutLong(file, "EVENT_FLAGS", 34);
    PutLong(file, "EVENT_ID", id);
    PutText(file, "EVENT_UNKNOWN", "skipped");
    file.EndSubDir();
    OpenBlock(file, "EVENT_START");
    PutText(file, "EVENT_DESCR", "without id");
    file.EndSubDir();
  });
  TScheduledEvent event(Now());
  LoadFrom(path, "EVENT_START", event);
  EXPECT_EQ(event.GetFlags(), TScheduledEvent::kFlagRecurring);
  EXPECT_EQ(event.GetId(), id);
  EXPECT_EQ(GetIdCounter().GetCurrent(), id);

  // An event stored without an id takes the next one from the counter.
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "EVENT_START"));
  ASSERT_EQ(file.GetNext(), "EVENT_START");
  TScheduledEvent unnamed(Now());
  unnamed.Load(file);
  EXPECT_EQ(unnamed.GetDescription(), "without id");
  EXPECT_EQ(unnamed.GetId(), id + 1);
  EXPECT_EQ(GetIdCounter().GetCurrent(), id + 1);
}

TEST_P(TScheduledEventTest, OneShotEventIsActiveUntilItHasRun) {
  TScheduledEvent event(Local(2024, 3, 10, 8, 30));
  for (const TTime& now : {At(2020, 1, 1), At(2024, 3, 10, 8, 30), At(2030, 1, 1)}) {
    SCOPED_TRACE(now.FormatIsoDateTime().Str());
    EXPECT_TRUE(event.IsActive(now));
  }
  event.SetLastRun(At(2024, 3, 10, 8, 30, 4));
  for (const TTime& now : {At(2020, 1, 1), At(2024, 3, 10, 8, 31), At(2030, 1, 1)}) {
    SCOPED_TRACE(now.FormatIsoDateTime().Str());
    EXPECT_FALSE(event.IsActive(now));
  }
}

TEST_P(TScheduledEventTest, RecurringEventsActiveRange) {
  using E = TScheduledEvent;
  static const struct {
    const char* name;
    std::uint32_t flags;
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    bool active;
  } kCases[] = {
      {"first and last day: the second before", E::kFlagRecurring | E::kFlagFirstDay | E::kFlagLastDay,
       2024, 2, 29, 23, 59, 59, false},
      {"first and last day: first day 00:00:00", E::kFlagRecurring | E::kFlagFirstDay | E::kFlagLastDay,
       2024, 3, 1, 0, 0, 0, true},
      {"first and last day: last day 23:59:59", E::kFlagRecurring | E::kFlagFirstDay | E::kFlagLastDay,
       2024, 3, 31, 23, 59, 59, true},
      {"first and last day: the day after", E::kFlagRecurring | E::kFlagFirstDay | E::kFlagLastDay,
       2024, 4, 1, 0, 0, 0, false},
      {"first day only: long after", E::kFlagRecurring | E::kFlagFirstDay, 2030, 1, 1, 0, 0, 0, true},
      {"first day only: before", E::kFlagRecurring | E::kFlagFirstDay, 2024, 2, 29, 12, 0, 0, false},
      {"last day without first day: before", E::kFlagRecurring | E::kFlagLastDay, 2020, 1, 1, 0, 0, 0,
       true},
      {"last day without first day: after", E::kFlagRecurring | E::kFlagLastDay, 2030, 1, 1, 0, 0, 0,
       true},
      {"neither: any time", E::kFlagRecurring, 2020, 1, 1, 0, 0, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Stored times of day take no part.
    TScheduledEvent event(Local(2024, 3, 1, 14));
    event.SetActiveTo(Local(2024, 3, 31, 8));
    event.SetFlags(c.flags);
    event.SetLastRun(Local(2024, 3, 15, 9));
    EXPECT_EQ(event.IsActive(At(c.year, c.month, c.day, c.hour, c.minute, c.second)), c.active);
  }
}

TEST_P(TScheduledEventTest, DeletedOperatorsAndGroupsLeaveRecipientParameters) {
  static const struct {
    const char* name;
    std::uint32_t type;
    const char* group;
    const char* op;
    std::vector<std::string> afterOperator12;
    std::vector<std::string> afterGroup3;
  } kCases[] = {
      {"mail", TAlarmAction::kSendMail, "3", "12", {"3", ""}, {"", "12"}},
      {"SMS", TAlarmAction::kSendSms, "3", "12", {"3", ""}, {"", "12"}},
      {"PageGate", TAlarmAction::kPageGate, "3", "12", {"3", ""}, {"", "12"}},
      {"mail to operator 120", TAlarmAction::kSendMail, "30", "120", {"30", "120"}, {"30", "120"}},
      {"number after blanks", TAlarmAction::kSendMail, " 3", " 12", {" 3", ""}, {"", " 12"}},
      {"report", TAlarmAction::kCreateReport, "12", "3", {"12", "3"}, {"12", "3"}},
      {"trigger agent", TAlarmAction::kTriggerAgent, "12", "3", {"12", "3"}, {"12", "3"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TScheduledEvent event(Now());
    event.SetActionType(c.type);
    event.SetParam(0, c.group);
    event.SetParam(1, c.op);
    event.SetParam(2, "12");
    TScheduledEvent other = event;
    event.RemoveOperator(12);
    EXPECT_EQ(Params(event)[0], c.afterOperator12[0]);
    EXPECT_EQ(Params(event)[1], c.afterOperator12[1]);
    EXPECT_EQ(Params(event)[2], "12");
    other.RemoveGroup(3);
    EXPECT_EQ(Params(other)[0], c.afterGroup3[0]);
    EXPECT_EQ(Params(other)[1], c.afterGroup3[1]);
  }
}

TEST_P(TScheduledEventTest, StartUpCleanUpEmptiesUnknownReferences) {
  const TPtrArray<std::uint32_t> operators = IdArray({4, 5});
  const TPtrArray<std::uint32_t> groups = IdArray({8});
  static const struct {
    const char* name;
    std::uint32_t type;
    const char* group;
    const char* op;
    const char* groupAfter;
    const char* opAfter;
  } kCases[] = {
      {"mail to a deleted group", TAlarmAction::kSendMail, "7", "4", "", "4"},
      {"PageGate to a deleted group", TAlarmAction::kPageGate, "7", "4", "", "4"},
      {"SMS to a deleted operator", TAlarmAction::kSendSms, "8", "9", "8", ""},
      {"empty parameters stay empty", TAlarmAction::kSendMail, "", "", "", ""},
      {"text that is no number", TAlarmAction::kSendMail, "x", "y", "", ""},
      {"report event untouched", TAlarmAction::kCreateReport, "7", "9", "7", "9"},
      {"trigger event untouched", TAlarmAction::kTriggerAgent, "7", "9", "7", "9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TScheduledEvent event(Now());
    event.SetActionType(c.type);
    event.SetParam(0, c.group);
    event.SetParam(1, c.op);
    event.RemoveInvalidReferences(operators, groups);
    EXPECT_EQ(event.GetParam(0), c.groupAfter);
    EXPECT_EQ(event.GetParam(1), c.opAfter);
  }
}

TEST_P(TScheduledEventTest, FirstParameterEntryAloneLeavesTheOthersEmpty) {
  const std::string path = m_dir.File("params.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    OpenBlock(file, "EVENT_START");
    PutLong(file, "EVENT_ID", 5);
    PutParams(file, "EVENT_PARAMS", {"3", "12", "ops@example.org", "Disk full", "x"});
    file.EndSubDir();
  });
  TScheduledEvent event(Now());
  LoadFrom(path, "EVENT_START", event);
  EXPECT_EQ(Params(event), (std::vector<std::string>{"3", "12", "ops@example.org", "Disk full", "x",
                                                     "", "", "", "", ""}));
}

// The block as the settings file holds it, written entry by entry from its layout.
void WriteStoredEvent(TDataFile& file) {
  OpenBlock(file, "EVENT_START");
  PutText(file, "EVENT_DESCR", "Weekly report");
  PutLong(file, "EVENT_ATYPE", TAlarmAction::kCreateReport);
  PutLong(file, "EVENT_ACTIVE1", 1704067200);   // 2024-01-01 00:00:00 UTC
  PutLong(file, "EVENT_ACTIVE2", 2208988800u);  // 2040-01-01 00:00:00 UTC
  PutText(file, "EVENT_HOURSACT", "8:00,12:30");
  PutLong(file, "EVENT_ID", 41);
  PutLong(file, "EVENT_DAYFLAGS", 2 | 32);
  PutLong(file, "EVENT_FLAGS", TScheduledEvent::kFlagRecurring | TScheduledEvent::kFlagFirstDay |
                                   TScheduledEvent::kFlagLastDay);
  PutText(file, "EVENT_DAYSACT", "1,15");
  PutLong(file, "EVENT_LASTRAN", 1717225200);
  file.BeginEntry("EVENT_PARAMS");
  for (const char* text : {"7", "3", "4", "boss@example.org", "/srv/reports"}) {
    file.GetFile()->WriteString(TString(text));
  }
  file.EndEntry(0, 0);
  file.BeginEntry("EVENT_PARAMS2");
  for (const char* text : {"ftp.example.org", "21", "upload", "secret", ""}) {
    file.GetFile()->WriteString(TString(text));
  }
  file.EndEntry(0, 0);
  file.EndSubDir();
}

TEST_P(TScheduledEventTest, StoredBlockIsWrittenByteForByte) {
  const std::string stored = m_dir.File("stored.kvd");
  testfiles::WriteDataFile(stored, WriteStoredEvent);
  TScheduledEvent event(Now());
  LoadFrom(stored, "EVENT_START", event);
  EXPECT_EQ(event.GetId(), 41u);
  EXPECT_EQ(event.GetActiveTo().GetValue(), 2208988800);
  EXPECT_EQ(event.GetParam(8), "secret");
  // An end date in 2040 keeps the event active until then.
  EXPECT_TRUE(event.IsActive(At(2039, 12, 30)));

  const std::string saved = m_dir.File("saved.kvd");
  testfiles::WriteDataFile(saved, [&](TDataFile& file) { EXPECT_TRUE(event.Save(file)); });
  EXPECT_EQ(testfiles::ReadBytes(saved), testfiles::ReadBytes(stored));

  TScheduledEvent built(Now());
  built.SetDescription("Weekly report");
  built.SetActionType(TAlarmAction::kCreateReport);
  built.SetActiveFrom(TTime(1704067200));
  built.SetActiveTo(TTime(2208988800));
  built.SetHours("8:00,12:30");
  built.SetId(41);
  built.SetDayFlags(2 | 32);
  built.SetFlags(TScheduledEvent::kFlagRecurring | TScheduledEvent::kFlagFirstDay |
                 TScheduledEvent::kFlagLastDay);
  built.SetDaysOfMonth("1,15");
  built.SetLastRun(TTime(1717225200));
  const char* const kParams[] = {"7",      "3",  "4", "boss@example.org", "/srv/reports",
                                 "ftp.example.org", "21", "upload", "secret", ""};
  for (int i = 0; i < TScheduledEvent::kParamCount; ++i) built.SetParam(i, kParams[i]);
  const std::string fresh = m_dir.File("built.kvd");
  testfiles::WriteDataFile(fresh, [&](TDataFile& file) { EXPECT_TRUE(built.Save(file)); });
  EXPECT_EQ(testfiles::ReadBytes(fresh), testfiles::ReadBytes(stored));
}

}  // namespace
}  // namespace ov
