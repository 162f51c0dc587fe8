// The scheduler's container, its clean-ups, the on-duty test and the calendar tests, each
// case in a zone with daylight saving time and in UTC.
#include "actions/TScheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "actions/TScheduleRule.h"
#include "core/TReportRunSettings.h"
#include "foundation/TDataFile.h"
#include "model/TAlarmAction.h"
#include "testing/CalendarTestBase.h"
#include "testing/TFakeActionContext.h"

namespace ov {
namespace {

class TSchedulerTest : public TCalendarTestBase {
 protected:
  // A rule putting `operatorId` on duty on the weekdays, optionally inside a time window.
  static TRefPtr<TScheduleRule> Rule(std::uint32_t operatorId, std::uint32_t dayFlags,
                                     int fromHour = -1, int fromMinute = 0, int toHour = 0,
                                     int toMinute = 0) {
    TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
    rule->AddOperator(operatorId);
    rule->SetDayFlags(dayFlags);
    if (fromHour >= 0) {
      rule->SetFlags(TScheduleRule::kFlagTimeWindow);
      rule->SetTimeFrom(Local(2024, 1, 1, fromHour, fromMinute, 17));
      rule->SetTimeTo(Local(2024, 1, 1, toHour, toMinute, 3));
    }
    return rule;
  }
  // A repeating schedule from `start` with blocks of the lengths; rules go into block `ruleBlock`.
  static TRefPtr<TSchedule> Schedule(const TTime& start, std::vector<int> lengths, int ruleBlock,
                                     const TRefPtr<TScheduleRule>& rule) {
    TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
    schedule->SetName("Night");
    schedule->SetActiveFrom(start);
    for (size_t i = 0; i < lengths.size(); ++i) {
      TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
      block->SetId(static_cast<std::uint32_t>(100 + i));
      block->SetLength(lengths[i]);
      if (static_cast<int>(i) == ruleBlock) block->AddRule(rule);
      schedule->AddBlock(block);
    }
    return schedule;
  }
  static TRefPtr<TScheduledEvent> Event(std::uint32_t id) {
    TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(TTime(0));
    event->SetId(id);
    return event;
  }
  std::vector<std::uint32_t> EventIds() const {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < m_scheduler.GetEventCount(); ++i) ids.push_back(m_scheduler.GetEventAt(i)->GetId());
    return ids;
  }

  TScheduler m_scheduler;
};

INSTANTIATE_TEST_SUITE_P(Zones, TSchedulerTest, testing::Values("Europe/Berlin", "UTC"), ZoneName);

TEST_P(TSchedulerTest, CopyScheduleAppendsACopyNamedAfterTheSource) {
  TRefPtr<TSchedule> night = Schedule(Local(2024, 1, 1), {7}, 0, Rule(5, 127));
  night->SetId(RaisingId());
  m_scheduler.AddSchedule(night);
  TSchedule* copy = m_scheduler.CopySchedule(*night);
  ASSERT_EQ(m_scheduler.GetScheduleCount(), 2);
  EXPECT_EQ(m_scheduler.GetScheduleAt(1), copy);
  EXPECT_EQ(copy->GetName(), "Copy of Night");
  EXPECT_NE(copy->GetId(), night->GetId());
  EXPECT_EQ(m_scheduler.FindSchedule(copy->GetId()), copy);
  EXPECT_EQ(m_scheduler.FindSchedule(night->GetId()), night.Get());
}

TEST_P(TSchedulerTest, FindAndRemoveByIdKeepTheOrder) {
  for (std::uint32_t id : {11u, 12u, 13u}) m_scheduler.AddEvent(Event(id));
  m_scheduler.RemoveEvent(12);
  EXPECT_EQ(EventIds(), (std::vector<std::uint32_t>{11, 13}));
  m_scheduler.RemoveEvent(99);  // no record has it
  EXPECT_EQ(EventIds(), (std::vector<std::uint32_t>{11, 13}));
  EXPECT_EQ(m_scheduler.FindEvent(12), nullptr);
  EXPECT_EQ(m_scheduler.FindEvent(13)->GetId(), 13u);

  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(TTime(0));
  window->SetId(21);
  m_scheduler.AddMaintenance(window);
  EXPECT_EQ(m_scheduler.FindMaintenance(21), window.Get());
  m_scheduler.RemoveMaintenance(21);
  EXPECT_EQ(m_scheduler.GetMaintenanceCount(), 0);
  EXPECT_EQ(window->GetRefCount(), 1);  // the container let go of its reference
}

TEST_P(TSchedulerTest, OnDutyOnlyInTheCoveringBlockOnAFlaggedDayInsideTheWindow) {
  // Monday 2024-03-04 is day 0; a cycle of two blocks of two days; the rule (Monday to
  // Wednesday, 08:00 to 17:30) lies in the second block, which covers days 2 and 3 of each cycle.
  const std::uint32_t kOperator = 7;
  m_scheduler.AddSchedule(
      Schedule(Local(2024, 3, 4), {2, 2}, 1, Rule(kOperator, 2 | 4 | 8, 8, 0, 17, 30)));
  static const struct {
    int day, hour, minute, second;
    bool onDuty;
  } kCases[] = {
      {4, 10, 0, 0, false},    // Monday: first block
      {6, 10, 0, 0, true},     // Wednesday: second block, flagged
      {6, 7, 59, 59, false},   // before the window
      {6, 8, 0, 0, true},      // the opening second
      {6, 17, 30, 59, true},   // up to second 59 of the closing minute
      {6, 17, 31, 0, false},   // after it
      {7, 10, 0, 0, false},    // Thursday: second block, weekday not flagged
      {8, 10, 0, 0, false},    // Friday: first block of the next cycle
      {13, 10, 0, 0, false},   // Wednesday of the next cycle: first block
      {18, 10, 0, 0, true},    // Monday, day 14: second block again, flagged
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "2024-03-" << c.day << " " << c.hour << ":" << c.minute
                                    << ":" << c.second);
    const TTime now = Local(2024, 3, c.day, c.hour, c.minute, c.second);
    const bool expected = c.onDuty;
    EXPECT_EQ(m_scheduler.IsOperatorOnDuty(kOperator, now), expected);
    EXPECT_FALSE(m_scheduler.IsOperatorOnDuty(kOperator + 1, now));
  }
}

TEST_P(TSchedulerTest, RuleTests) {
  static const struct {
    const char* name;
    std::uint32_t dayFlags;
    int fromHour, fromMinute, toHour, toMinute;
    int day, hour, minute;
    bool active;
  } kCases[] = {
      // A night shift holds from its start to midnight and on to its end the next morning,
      // judged on the weekday it began (2024-03-06 is a Wednesday, flag 8).
      {"22:00 to 06:00 at 23:00", 127, 22, 0, 6, 0, 6, 23, 0, true},
      {"22:00 to 06:00 at 03:00", 127, 22, 0, 6, 0, 7, 3, 0, true},
      {"22:00 to 06:00 at 06:00, its last minute", 127, 22, 0, 6, 0, 7, 6, 0, true},
      {"22:00 to 06:00 at 06:01", 127, 22, 0, 6, 0, 7, 6, 1, false},
      {"22:00 to 06:00 at 21:59", 127, 22, 0, 6, 0, 6, 21, 59, false},
      {"22:00 to 06:00 at 12:00", 127, 22, 0, 6, 0, 6, 12, 0, false},
      {"Wednesday's night shift, Wednesday 23:00", 8, 22, 0, 6, 0, 6, 23, 0, true},
      {"Wednesday's night shift, Thursday 03:00", 8, 22, 0, 6, 0, 7, 3, 0, true},
      {"Wednesday's night shift, Wednesday 03:00", 8, 22, 0, 6, 0, 6, 3, 0, false},
      {"Wednesday's night shift, Thursday 23:00", 8, 22, 0, 6, 0, 7, 23, 0, false},
      {"Saturday's night shift, Sunday 01:00", 64, 23, 30, 1, 30, 10, 1, 0, true},
      {"Saturday's night shift, Monday 01:00", 64, 23, 30, 1, 30, 11, 1, 0, false},
      {"seven weekdays all day, Sunday", 127, -1, 0, 0, 0, 10, 0, 0, true},
      {"seven weekdays all day, Wednesday late", 127, -1, 0, 0, 0, 6, 23, 59, true},
      {"no weekday", 0, -1, 0, 0, 0, 6, 12, 0, false},
      {"Saturday only, on a Saturday", 64, -1, 0, 0, 0, 9, 12, 0, true},
      {"Saturday only, on a Sunday", 64, -1, 0, 0, 0, 10, 12, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRefPtr<TScheduleRule> rule =
        Rule(1, c.dayFlags, c.fromHour, c.fromMinute, c.toHour, c.toMinute);
    EXPECT_EQ(TScheduler::IsRuleActiveNow(*rule, Local(2024, 3, c.day, c.hour, c.minute)), c.active);
  }
}

TEST_P(TSchedulerTest, LimitedAndExpiredSchedulesPutNobodyOnDuty) {
  TRefPtr<TSchedule> limited = Schedule(Local(2024, 3, 4), {3}, 0, Rule(7, 127));
  limited->SetFlags(TSchedule::kFlagEndDate);
  limited->SetActiveTo(Local(2024, 3, 10));
  m_scheduler.AddSchedule(limited);
  EXPECT_FALSE(m_scheduler.IsOperatorOnDuty(7, Local(2024, 3, 3, 23, 59, 59)));  // before
  EXPECT_TRUE(m_scheduler.IsOperatorOnDuty(7, Local(2024, 3, 4)));
  EXPECT_TRUE(m_scheduler.IsOperatorOnDuty(7, Local(2024, 3, 6, 23, 59, 59)));
  EXPECT_FALSE(m_scheduler.IsOperatorOnDuty(7, Local(2024, 3, 7)));  // laid out once
  EXPECT_FALSE(m_scheduler.IsOperatorOnDuty(7, Local(2024, 3, 11)));
}

TEST_P(TSchedulerTest, DayAndTimeLists) {
  static const struct {
    int day;
    const char* list;
    bool holds;
  } kDays[] = {{15, "1, 15", true}, {15, "1,15,", true},  {1, "1,15", true},  {2, "1,15", false},
               {0, "", false},      {15, "", false},      {0, ",", true},     {28, "x28", false},
               {28, " 28a", true}};
  for (const auto& c : kDays) {
    SCOPED_TRACE(std::string("day ") + std::to_string(c.day) + " in \"" + c.list + "\"");
    EXPECT_EQ(TScheduler::IsDayInList(c.day, c.list), c.holds);
  }
  static const struct {
    int hour, minute;
    const char* list;
    bool holds;
  } kTimes[] = {{8, 5, "8:05", true},         {8, 5, "805", false},     {8, 5, "12:30,8:5", true},
                {8, 0, "8:00,12:30", true},   {12, 30, "8:00,12:30", true},
                {0, 0, "", false},            {0, 0, ":", true},        {17, 45, " 17: 45", true},
                {17, 45, "17:46", false}};
  for (const auto& c : kTimes) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " in \"" + c.list +
                 "\"");
    EXPECT_EQ(TScheduler::IsTimeInList(c.hour, c.minute, c.list), c.holds);
  }
}

TEST_P(TSchedulerTest, EveryNthDay) {
  const TTime today = Local(2024, 3, 10, 14, 0);
  static const struct {
    int startDay;
    const char* interval;
    bool holds;
  } kCases[] = {
      {7, "3", true},    // three days before
      {10, "3", true},   // the start date itself
      {8, "3", false},   // two days before
      {1, "3", true},    // nine days before
      {11, "3", false},  // a future start
      {7, "0", false},   // an interval of 0 never holds
      {7, "x", false},   // nor text that is no number
      {9, "1", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("start 2024-03-") + std::to_string(c.startDay) + " every " + c.interval);
    EXPECT_EQ(TScheduler::IsEveryNthDay(Local(2024, 3, c.startDay, 23, 0), c.interval, today),
              c.holds);
  }
}

TEST_P(TSchedulerTest, DaysInMonthAndWeekdays) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  // Sunday 2024-03-10 is value 1, Saturday 2024-03-09 value 64.
  EXPECT_TRUE(TScheduler::IsWeekdayInFlags(1, Local(2024, 3, 10, 12)));
  EXPECT_FALSE(TScheduler::IsWeekdayInFlags(2, Local(2024, 3, 10, 12)));
  EXPECT_TRUE(TScheduler::IsWeekdayInFlags(64, Local(2024, 3, 9, 12)));
}

TEST_P(TSchedulerTest, UptimePeriods) {
  static const struct {
    const char* name;
    std::uint32_t kind;
    int year, month, day;
    const char* start;
    const char* end;
  } kCases[] = {
      {"week from a Sunday", 1, 2024, 3, 10, "2024-02-26 00:00:00", "2024-03-03 23:59:59"},
      {"week from a Monday", 1, 2024, 3, 4, "2024-02-26 00:00:00", "2024-03-03 23:59:59"},
      {"month in January", 0, 2024, 1, 15, "2023-12-01 00:00:00", "2023-12-31 23:59:59"},
      {"month in March", 0, 2024, 3, 31, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTime start(0);
    TTime end(0);
    TScheduler::GetUptimePeriod(c.kind, Local(c.year, c.month, c.day, 9, 30), &start, &end);
    EXPECT_EQ(start.FormatIsoDateTime(), c.start);
    EXPECT_EQ(end.FormatIsoDateTime(), c.end);
  }
}

TEST_P(TSchedulerTest, RecurringWindowDayTests) {
  static const struct {
    const char* name;
    std::uint32_t flags;
    std::uint32_t dayFlags;
    const char* days;
    const char* everyN;
    int day, hour, minute, second;
    bool inForce;
  } kCases[] = {
      {"day list, on the day", 0, 0, "1, 15", "", 15, 10, 30, 0, true},
      {"day list, another day", 0, 0, "1, 15", "", 16, 10, 30, 0, false},
      {"last day of February 2024", TMaintenance::kFlagLastDayOfMonth, 0, "", "", 29, 10, 0, 0, true},
      {"the day before it", TMaintenance::kFlagLastDayOfMonth, 0, "", "", 28, 10, 0, 0, false},
      {"no day test at all", 0, 0, "", "", 15, 10, 30, 0, false},
      {"weekday flag, before the start", 0, 127, "", "", 15, 9, 59, 59, false},
      {"weekday flag, last second", 0, 127, "", "", 15, 11, 0, 0, true},
      {"weekday flag, after the end", 0, 127, "", "", 15, 11, 0, 1, false},
      {"every 0th day", 0, 0, "", "0", 15, 10, 30, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMaintenance window(Local(2024, 2, 1, 10, 0, 44));
    window.SetFlags(TMaintenance::kFlagRecurring | c.flags);
    window.SetDowntime(1, 0);
    window.SetDayFlags(c.dayFlags);
    window.SetDaysOfMonth(c.days);
    window.SetEveryNthDay(c.everyN);
    EXPECT_EQ(TScheduler::IsMaintenanceActive(window, Local(2024, 2, c.day, c.hour, c.minute, c.second)),
              c.inForce);
  }
}

TEST_P(TSchedulerTest, EventDueTests) {
  TScheduledEvent event(Local(2024, 5, 1, 10, 15, 42));
  // One-shot: its minute only, and only until it ran.
  EXPECT_FALSE(TScheduler::IsEventDue(event, Local(2024, 5, 1, 10, 14, 59)));
  EXPECT_TRUE(TScheduler::IsEventDue(event, Local(2024, 5, 1, 10, 15, 0)));
  EXPECT_TRUE(TScheduler::IsEventDue(event, Local(2024, 5, 1, 10, 15, 59)));
  EXPECT_FALSE(TScheduler::IsEventDue(event, Local(2024, 5, 1, 10, 16, 0)));
  event.SetLastRun(Local(2024, 5, 1, 10, 15, 0));
  EXPECT_FALSE(TScheduler::IsEventDue(event, Local(2024, 5, 1, 10, 15, 5)));
  // Recurring: once a minute; an empty times list, or no day test, never.
  TScheduledEvent recurring(Local(2024, 5, 1));
  recurring.SetFlags(TScheduledEvent::kFlagRecurring);
  recurring.SetHours("8:00");
  recurring.SetDayFlags(127);
  EXPECT_TRUE(TScheduler::IsEventDue(recurring, Local(2024, 5, 2, 8, 0, 30)));
  recurring.SetLastRun(Local(2024, 5, 2, 8, 0, 0));
  EXPECT_FALSE(TScheduler::IsEventDue(recurring, Local(2024, 5, 2, 8, 0, 30)));
  EXPECT_TRUE(TScheduler::IsEventDue(recurring, Local(2024, 5, 3, 8, 0, 0)));
  recurring.SetHours("");
  EXPECT_FALSE(TScheduler::IsEventDue(recurring, Local(2024, 5, 3, 8, 0, 0)));
  recurring.SetHours("8:00");
  recurring.SetDayFlags(0);
  EXPECT_FALSE(TScheduler::IsEventDue(recurring, Local(2024, 5, 3, 8, 0, 0)));
}

TEST_P(TSchedulerTest, DeleteCleanUpsDropWhatIsGone) {
  TRefPtr<TSchedule> schedule = Schedule(Local(2024, 3, 4), {7}, 0, Rule(12, 127));
  schedule->GetBlockAt(0)->GetRuleAt(0)->AddOperator(13);
  m_scheduler.AddSchedule(schedule);
  TRefPtr<TScheduledEvent> mail = Event(31);
  mail->SetActionType(TAlarmAction::kSendMail);
  mail->SetParam(TScheduledEvent::kGroupParam, "3");
  mail->SetParam(TScheduledEvent::kOperatorParam, "12");
  m_scheduler.AddEvent(mail);
  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(TTime(0));
  window->AddObject(40);
  window->AddObject(41);
  m_scheduler.AddMaintenance(window);

  m_scheduler.RemoveDeletedOperators(IdArray({13}));
  EXPECT_EQ(Ids(schedule->GetBlockAt(0)->GetRuleAt(0)->GetOperators()),
            (std::vector<std::uint32_t>{13}));
  m_scheduler.RemoveOperatorFromEvents(12);
  EXPECT_EQ(mail->GetParam(TScheduledEvent::kOperatorParam), "");
  EXPECT_EQ(mail->GetParam(TScheduledEvent::kGroupParam), "3");
  m_scheduler.RemoveGroupFromEvents(3);
  EXPECT_EQ(mail->GetParam(TScheduledEvent::kGroupParam), "");
  m_scheduler.RemoveDeletedObjects(IdArray({41}));
  EXPECT_EQ(Ids(window->GetObjects()), (std::vector<std::uint32_t>{41}));
}

TEST_P(TSchedulerTest, ReportQueueTakesNoReportZero) {
  TPtrArray<TString> recipients;
  recipients.Add("a@example.org");
  m_scheduler.QueueReportRun(0, recipients, "", "", "", "", 21);
  EXPECT_EQ(m_scheduler.GetReportQueue().GetCount(), 0);
  m_scheduler.QueueReportRun(5, recipients, "out", "ftp.example.org", "u", "p", 2121);
  recipients.Add("b@example.org");  // the queue holds its own copy
  m_scheduler.QueueReportRun(6, recipients, "", "", "", "", 21);
  ASSERT_EQ(m_scheduler.GetReportQueue().GetCount(), 2);
  const TReportRunRequest& first = m_scheduler.GetReportQueue().GetAt(0);
  EXPECT_EQ(first.reportId, 5u);
  EXPECT_EQ(first.recipients.GetCount(), 1);
  EXPECT_EQ(first.outputDirectory, "out");
  EXPECT_EQ(first.ftpHost, "ftp.example.org");
  EXPECT_EQ(first.ftpPort, 2121);
  EXPECT_EQ(m_scheduler.GetReportQueue().GetAt(1).recipients.GetCount(), 2);
}

// A queued report whose start throws leaves the queue with a line in the system log.
TEST(TSchedulerReportQueueTest, AStartThatThrowsIsLoggedAndLeavesTheQueue) {
  class TThrowingReports : public TFakeActionContext {
   public:
    void GenerateReport(uint32_t, const TReportRunSettings&) override {
      throw std::runtime_error("no template");
    }
  } context;
  TScheduler scheduler(context);
  TPtrArray<TString> recipients;
  recipients.Add("a@example.org");
  scheduler.QueueReportRun(5, recipients, "", "", "", "", 21);
  scheduler.Run(TPtrArray<TRefPtr<TTavrixObject>>());
  EXPECT_EQ(scheduler.GetReportQueue().GetCount(), 0);
  EXPECT_EQ(
      context.GetLogLines(),
      std::vector<std::string>{"0: Exception caught in a scheduled report's start: no template"});
}

TEST_P(TSchedulerTest, SaveWritesSchedulesThenEventsThenWindows) {
  m_scheduler.AddMaintenance(MakeRef<TMaintenance>(TTime(0)));
  m_scheduler.AddEvent(Event(31));
  m_scheduler.AddSchedule(Schedule(Local(2024, 3, 4), {7}, 0, Rule(12, 127)));
  const std::string path = m_dir.File("settings.kvd");
  {
    TDataFile file;
    file.Create(path.c_str());
    ASSERT_TRUE(m_scheduler.Save(file));
    file.Close();
  }
  TScheduler loaded;
  TDataFile file;
  file.Open(path.c_str());
  std::vector<std::string> tags;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == "SCHED_START") loaded.LoadSchedule(file);
    else if (name == "EVENT_START") loaded.LoadEvent(file);
    else if (name == "MAINT_START") loaded.LoadMaintenance(file);
    else continue;
    tags.push_back(name.Str());
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"SCHED_START", "EVENT_START", "MAINT_START"}));
  EXPECT_EQ(loaded.GetScheduleCount(), 1);
  EXPECT_EQ(loaded.GetEventCount(), 1);
  EXPECT_EQ(loaded.GetMaintenanceCount(), 1);
  EXPECT_EQ(loaded.GetEventAt(0)->GetId(), 31u);
}

}  // namespace
}  // namespace ov
