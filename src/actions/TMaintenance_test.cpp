#include "actions/TMaintenance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "foundation/TNameValueList.h"
#include "testing/CalendarTestBase.h"
#include "testing/TBlockFile.h"
#include "testing/TModelTestCore.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

class TMaintenanceTest : public TCalendarTestBase {
 protected:
  static std::vector<std::pair<std::string, std::string>> Pairs(const TNameValueList& list) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < list.GetPairCount(); ++i) {
      pairs.emplace_back(list.GetPair(i).GetName().Str(), list.GetPair(i).GetValue().Str());
    }
    return pairs;
  }
  std::vector<std::uint8_t> SavedBytes(const TMaintenance& window, const char* name) {
    const std::string path = m_dir.File(name);
    testfiles::WriteDataFile(path, [&](TDataFile& file) { EXPECT_TRUE(window.Save(file)); });
    return testfiles::ReadBytes(path);
  }
};

INSTANTIATE_TEST_SUITE_P(Zones, TMaintenanceTest, testing::Values("Europe/Berlin", "UTC"),
                         ZoneName);

TEST_P(TMaintenanceTest, NewWindowDefaultsSurviveSaveAndLoad) {
  const TTime created = At(2024, 5, 1, 10, 17, 33);
  TMaintenance window(created);
  EXPECT_EQ(window.GetId(), 0u);
  EXPECT_EQ(window.GetFlags(), 0u);
  EXPECT_EQ(window.GetDowntimeHours(), 0u);
  EXPECT_EQ(window.GetDowntimeMinutes(), 0u);
  EXPECT_EQ(window.GetStartTime(), created);
  EXPECT_EQ(window.GetEndTime(), created);
  EXPECT_TRUE(window.GetDaysOfMonth().IsEmpty());
  EXPECT_TRUE(window.GetEveryNthDay().IsEmpty());
  EXPECT_EQ(window.GetDayFlags(), 0u);
  EXPECT_EQ(window.GetObjects().GetCount(), 0);

  const std::vector<std::uint8_t> first = SavedBytes(window, "first.kvd");
  TMaintenance loaded(At(2030, 1, 1));
  LoadFrom(m_dir.File("first.kvd"), "MAINT_START", loaded);
  EXPECT_EQ(loaded.GetId(), 0u);
  EXPECT_EQ(loaded.GetFlags(), 0u);
  EXPECT_EQ(loaded.GetStartTime(), created);
  EXPECT_EQ(loaded.GetEndTime(), created);
  EXPECT_EQ(loaded.GetObjects().GetCount(), 0);
  EXPECT_EQ(SavedBytes(loaded, "second.kvd"), first);
}

TEST_P(TMaintenanceTest, StoredRepeatsAreKeptAndAddObjectAddsNoRepeat) {
  const std::uint32_t id = RaisingId();
  const std::string path = m_dir.File("objects.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    OpenBlock(file, "MAINT_START");
    PutLong(file, "MAINT_ID", id);
    PutIds(file, "MAINT_OBJECTS", {7, 7}, 2);
    PutText(file, "MAINT_OTHER", "skipped");
    file.EndSubDir();
  });
  TMaintenance window(Now());
  LoadFrom(path, "MAINT_START", window);
  EXPECT_EQ(window.GetId(), id);
  EXPECT_EQ(GetIdCounter().GetCurrent(), id);
  EXPECT_EQ(Ids(window.GetObjects()), (std::vector<std::uint32_t>{7, 7}));
  window.AddObject(7);
  EXPECT_EQ(Ids(window.GetObjects()), (std::vector<std::uint32_t>{7, 7}));
  window.AddObject(9);
  window.AddObject(8);
  window.RemoveMissingObjects(IdArray({8, 9}));
  EXPECT_EQ(Ids(window.GetObjects()), (std::vector<std::uint32_t>{9, 8}));
  window.ClearObjects();
  EXPECT_EQ(window.GetObjects().GetCount(), 0);
  window.AddObject(3);
  EXPECT_EQ(Ids(window.GetObjects()), (std::vector<std::uint32_t>{3}));
}

TEST_P(TMaintenanceTest, OneShotWindowRunsForItsDowntime) {
  TMaintenance window(Now());
  window.SetFlags(TMaintenance::kFlagStartDate);
  window.SetStartTime(Local(2024, 5, 1, 10, 0, 25));  // the seconds do not count
  window.SetDowntime(1, 30);
  static const struct {
    int hour;
    int minute;
    int second;
    bool active;
    bool expired;
  } kCases[] = {
      {9, 59, 59, false, false},
      {10, 0, 0, true, false},
      {11, 0, 0, true, false},
      {11, 30, 0, true, false},
      {11, 30, 1, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hour * 10000 + c.minute * 100 + c.second);
    const TTime now = At(2024, 5, 1, c.hour, c.minute, c.second);
    EXPECT_EQ(window.IsInActivePeriod(now), c.active);
    EXPECT_EQ(window.IsExpired(now), c.expired);
  }
}

TEST_P(TMaintenanceTest, RecurringWindowDateRange) {
  TMaintenance window(Now());
  window.SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate);
  window.SetStartTime(Local(2024, 6, 1, 22, 15));
  window.SetEndTime(Local(2024, 6, 30, 8));
  window.SetDowntime(2, 0);
  static const struct {
    const char* name;
    bool endDate;
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    bool active;
    bool expired;
  } kCases[] = {
      {"before the start date", true, 2024, 5, 31, 23, 59, 59, false, false},
      {"start date at 00:00:00", true, 2024, 6, 1, 0, 0, 0, true, false},
      {"end date at 23:59:59", true, 2024, 6, 30, 23, 59, 59, true, false},
      {"the day after the end date", true, 2024, 7, 1, 0, 0, 0, false, true},
      {"without an end date, long after", false, 2100, 1, 1, 0, 0, 0, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    window.SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                    (c.endDate ? TMaintenance::kFlagEndDate : 0));
    const TTime now = At(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(window.IsInActivePeriod(now), c.active);
    EXPECT_EQ(window.IsExpired(now), c.expired);
  }
}

TEST_P(TMaintenanceTest, Descriptions) {
  constexpr std::uint32_t kRecurring = TMaintenance::kFlagRecurring;
  static const struct {
    const char* name;
    std::uint32_t flags;
    std::uint32_t dayFlags;
    const char* days;
    const char* everyN;
    const char* text;
  } kCases[] = {
      {"range, Monday and Friday, every third day",
       kRecurring | TMaintenance::kFlagStartDate | TMaintenance::kFlagEndDate, 2 | 32, "", "3",
       "Active from 2024-01-01 to 2024-12-31<br>&nbsp;Every Mon,Fri <br>&nbsp;Every 3rd day"},
      {"every day even with every Nth day", kRecurring, 0, "", "2",
       "Every day <br>&nbsp;Every 2nd day"},
      {"start date only, every day", kRecurring | TMaintenance::kFlagStartDate, 0, "", "",
       "Active from 2024-01-01<br>&nbsp;Every day "},
      {"all weekdays", kRecurring, 127, "", "", "Every Sun,Mon,Tue,Wed,Thu,Fri,Sat "},
      {"last day and days of month", kRecurring | TMaintenance::kFlagLastDayOfMonth, 0, "1,15", "",
       "Last day in month <br>&nbsp;On day(s) 1,15"},
      {"stored texts are escaped", kRecurring, 0, "1,<b>", "<i>",
       "On day(s) 1,&lt;b&gt;<br>&nbsp;Every &lt;i&gt;th day"},
      {"one-shot shows its start date", TMaintenance::kFlagStartDate, 2, "1", "3", "2024-01-01"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMaintenance window(Now());
    window.SetFlags(c.flags);
    window.SetStartTime(Local(2024, 1, 1, 6, 45));
    window.SetEndTime(Local(2024, 12, 31, 6, 45));
    window.SetDayFlags(c.dayFlags);
    window.SetDaysOfMonth(c.days);
    window.SetEveryNthDay(c.everyN);
    EXPECT_EQ(window.GetDescription(), c.text);
  }
}

TEST_P(TMaintenanceTest, EveryNthDaySuffixes) {
  static const struct {
    const char* interval;
    const char* text;
  } kCases[] = {
      {"1", "Every 1st day"},   {"2", "Every 2nd day"},   {"3", "Every 3rd day"},
      {"4", "Every 4th day"},   {"10", "Every 10th day"}, {"11", "Every 11st day"},
      {"12", "Every 12nd day"}, {"21", "Every 21st day"}, {"0", "Every 0th day"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.interval);
    TMaintenance window(Now());
    window.SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagLastDayOfMonth);
    window.SetEveryNthDay(c.interval);
    EXPECT_EQ(window.GetDescription().Str(), std::string("Last day in month <br>&nbsp;") + c.text);
  }
}

TEST_P(TMaintenanceTest, ActiveStrings) {
  static const struct {
    const char* name;
    std::uint32_t flags;
    std::int64_t end;
    const char* text;
  } kCases[] = {
      {"one-shot", TMaintenance::kFlagStartDate, 1, "2024-05-01 -- "},
      {"recurring with a range",
       TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate | TMaintenance::kFlagEndDate, 1,
       "2024-05-01 -- 2024-06-30"},
      {"end date without a start date", TMaintenance::kFlagRecurring | TMaintenance::kFlagEndDate, 1,
       "2024-05-01 -- "},
      {"no end time", TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                          TMaintenance::kFlagEndDate, 0, "2024-05-01 -- "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMaintenance window(Now());
    window.SetFlags(c.flags);
    window.SetStartTime(Local(2024, 5, 1, 10));
    window.SetEndTime(c.end != 0 ? Local(2024, 6, 30, 12) : TTime(0));
    EXPECT_EQ(window.GetActiveString(), c.text);
  }
}

TEST_P(TMaintenanceTest, ObjectNamesComeEscapedFromTheObjectModule) {
  TModelTestCore model(TModelTestCore::TOptions{true, true, false});
  model.Factory().objectNamesById = {{3, "A<B>"}, {4, "A&B"}, {5, "say \"hi\""}, {6, "it's"}};
  IObjectModule* objects = model.Core().GetObjectModule();
  TMaintenance window(Now());
  for (std::uint32_t id : {5, 9, 3, 4, 6}) window.AddObject(id);
  EXPECT_EQ(window.GetObjectNames(objects),
            "say &quot;hi&quot;<br>&nbsp;A&lt;B&gt;<br>&nbsp;A&amp;B<br>&nbsp;it&#39;s");
  EXPECT_EQ(model.Recorder().GetCallsStartingWith("object module: object names"),
            std::vector<std::string>{"object module: object names 5,9,3,4,6"});

  model.Factory().objectNamesLocked = true;
  EXPECT_TRUE(window.GetObjectNames(objects).IsEmpty());
  EXPECT_TRUE(window.GetObjectNames(nullptr).IsEmpty());
}

TEST_P(TMaintenanceTest, TemplateValuesInTheirOrder) {
  TModelTestCore model(TModelTestCore::TOptions{true, true, false});
  model.Factory().objectNamesById = {{7, "Mail <server>"}, {8, "Router"}};
  auto& core = model.Core();
  model.Clock().Set(static_cast<std::time_t>(Local(2024, 6, 10, 12).GetValue()));
  const TTime now(std::chrono::system_clock::to_time_t(core.GetClock().SystemNow()));

  TMaintenance window(now);
  window.SetId(42);
  window.SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                  TMaintenance::kFlagEndDate);
  window.SetStartTime(Local(2024, 6, 1, 22, 15));
  window.SetEndTime(TTime(2208988800));  // 2040-01-01 00:00:00 UTC
  window.SetDowntime(2, 5);
  window.SetDayFlags(64);
  window.SetDaysOfMonth("1,15");
  window.SetEveryNthDay("2");
  window.AddObject(8);
  window.AddObject(7);
  const std::string end = TTime(2208988800).FormatIsoDate().Str();
  const std::string start = std::to_string(window.GetStartTime().GetValue());
  const std::string names = "Router<br>&nbsp;Mail &lt;server&gt;";
  const std::string description = "Active from 2024-06-01 to " + end +
                                  "<br>&nbsp;Every Sat <br>&nbsp;On day(s) 1,15<br>&nbsp;"
                                  "Every 2nd day";
  using TPairs = std::vector<std::pair<std::string, std::string>>;
  const TPairs common = {
      {"flags", "14"},
      {"dayflags", "64"},
      {"id", "42"},
      {"activenow", "1"},
      {"activestring", "2024-06-01 -- " + end},
      {"activestartstring", "2024-06-01"},
      {"activestopstring", end},
      {"activestarttimestring", "22:15"},
      {"activeendstring", end},
      {"activestart", start},
      {"activeend", "2208988800"},
      {"starttimestring", "22:15"},
      {"objectnames", names},
      {"everynday", "2"},
      {"dayinmonth", "1,15"},
      {"downtime_h", "2"},
      {"downtime_m", "5"},
  };
  TPairs list = common;
  list.emplace_back("downtime_total_m", "125");
  list.emplace_back("description", description);
  list.emplace_back("downtime", "2h 5m");
  TNameValueList values;
  window.FillTemplateValues(values, now, core.GetObjectModule());
  EXPECT_EQ(Pairs(values), list);

  TPairs edit = common;
  edit.emplace_back("description", description);
  edit.emplace_back("downtime", "2:5");
  edit.emplace_back("objectid", "8");
  edit.emplace_back("objectid", "7");
  TNameValueList editValues;
  window.FillEditTemplateValues(editValues, now, core.GetObjectModule());
  EXPECT_EQ(Pairs(editValues), edit);

  // The two values that are markup, and only they, are named for the pages.
  EXPECT_STREQ(TMaintenance::kMarkupValues[0], "description");
  EXPECT_STREQ(TMaintenance::kMarkupValues[1], "objectnames");
  for (const auto& [name, value] : list) {
    const bool markup = name == "description" || name == "objectnames";
    EXPECT_EQ(value.find("<br>") != std::string::npos, markup) << name;
  }
}

// The block as the settings file holds it, written entry by entry from its layout.
void WriteStoredWindow(TDataFile& file) {
  OpenBlock(file, "MAINT_START");
  PutLong(file, "MAINT_ID", 51);
  PutLong(file, "MAINT_FLAGS", TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                                   TMaintenance::kFlagEndDate | TMaintenance::kFlagDeleteExpired);
  file.BeginEntry("MAINT_DOWNTIME");
  const std::uint32_t hours = 3;
  const std::uint32_t minutes = 45;
  file.GetFile()->WriteLong(&hours);
  file.GetFile()->WriteLong(&minutes);
  file.EndEntry(0, 0);
  PutLong(file, "MAINT_ACTIVE1", 1704146400);   // 2024-01-01 22:00:00 UTC
  PutLong(file, "MAINT_ACTIVE2", 2208988800u);  // 2040-01-01 00:00:00 UTC
  PutText(file, "MAINT_DAYSACT", "1,15");
  PutText(file, "MAINT_EVERYN", "3");
  PutLong(file, "MAINT_DAYFLAGS", 1 | 64);
  PutIds(file, "MAINT_OBJECTS", {12, 7, 30}, 3);
  file.EndSubDir();
}

TEST_P(TMaintenanceTest, StoredBlockIsWrittenByteForByte) {
  const std::string stored = m_dir.File("stored.kvd");
  testfiles::WriteDataFile(stored, WriteStoredWindow);
  TMaintenance window(Now());
  LoadFrom(stored, "MAINT_START", window);
  EXPECT_EQ(window.GetId(), 51u);
  EXPECT_EQ(window.GetDowntimeMinutes(), 45u);
  EXPECT_EQ(window.GetEndTime().GetValue(), 2208988800);
  EXPECT_EQ(Ids(window.GetObjects()), (std::vector<std::uint32_t>{12, 7, 30}));
  // An end date in 2040 does not make the window expire now.
  EXPECT_FALSE(window.IsExpired(At(2039, 12, 30)));
  EXPECT_EQ(SavedBytes(window, "saved.kvd"), testfiles::ReadBytes(stored));

  TMaintenance built(Now());
  built.SetId(51);
  built.SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                 TMaintenance::kFlagEndDate | TMaintenance::kFlagDeleteExpired);
  built.SetDowntime(3, 45);
  built.SetStartTime(TTime(1704146400));
  built.SetEndTime(TTime(2208988800));
  built.SetDaysOfMonth("1,15");
  built.SetEveryNthDay("3");
  built.SetDayFlags(1 | 64);
  for (std::uint32_t id : {12, 7, 30}) built.AddObject(id);
  EXPECT_EQ(SavedBytes(built, "built.kvd"), testfiles::ReadBytes(stored));
}

}  // namespace
}  // namespace ov
