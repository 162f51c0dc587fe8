// The scheduler's pass on a manager with a fake clock: each due event as the job or call it
// makes, days simulated in 5 s ticks through the real job builders and action thread, the
// report queue, expired records and maintenance windows, and the on-duty road of an alarm.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "actions/TActionJobBuilder.h"
#include "actions/TScheduler.h"
#include "actions/TTavrixActionThread.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixPlugin.h"
#include "model/TAlarmAction.h"
#include "testing/TAlarmRoadFixture.h"
#include "testing/THeldLock.h"
#include "testing/TRecordingExecutors.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

TTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  TTime time(0);
  EXPECT_TRUE(time.SetDateTime(year, month, day, hour, minute, second));
  return time;
}

std::string Stamp(const TTime& time) { return time.FormatIsoDateTime().Str(); }

class TSchedulerRunTest : public TAlarmRoadFixture {
 protected:
  explicit TSchedulerRunTest(bool realActionThread = false) : m_executors(m_recorder) {
    m_factory.makeScheduler = [](auto& core) {
      auto scheduler = std::make_unique<TScheduler>(core.GetActionContext());
      scheduler->SetLockTimeout(200);
      return scheduler;
    };
    if (realActionThread) {
      m_factory.makeActionThread = [this](auto& core) {
        auto thread = std::make_unique<TTavrixActionThread>(core.GetActionContext());
        thread->SetPause(std::chrono::milliseconds(1));
        m_executors.RegisterAll(*thread);
        return thread;
      };
    }
    ResetModel();
    if (realActionThread) {
      m_builder = std::make_unique<TActionJobBuilder>(m_core->GetActionContext());
      m_factory.jobBuilder = m_builder.get();
      EXPECT_EQ(m_core->GetActionThread()->Start(), 0);
    }
  }
  ~TSchedulerRunTest() override {
    // The thread's executors and the builder go with this object: end the manager first.
    m_core->Shutdown();
    m_factory.jobBuilder = nullptr;
    m_factory.makeActionThread = nullptr;
    m_factory.makeScheduler = nullptr;
  }

  TScheduler& Scheduler() { return *static_cast<TScheduler*>(m_core->GetScheduler()); }

  void SetNow(const TTime& time) { m_clock.Set(static_cast<std::time_t>(time.GetValue())); }
  TTime Now() const { return TTime(static_cast<std::int64_t>(m_clock.Now())); }

  // One pass as the tick makes it; false when the scheduler lock was not had.
  bool Pass() {
    TPtrArray<TRefPtr<TTavrixObject>> objects;
    for (const TRefPtr<TTavrixObject>& object : m_core->GetModel().GetObjectStore().GetObjects()) {
      objects.Add(object);
    }
    TListLocks lock(m_core->GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    if (!lock.Lock(20)) return false;
    Scheduler().Run(objects);
    return true;
  }

  // An event of the type with the parameters, one-shot at `at` unless made recurring later.
  TRefPtr<TScheduledEvent> AddEvent(std::uint32_t type, const TTime& at,
                                    std::vector<std::string> params = {}) {
    TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(at);
    event->SetId(++m_nextEventId);
    event->SetActionType(type);
    for (size_t i = 0; i < params.size(); ++i) event->SetParam(static_cast<int>(i), params[i].c_str());
    Scheduler().AddEvent(event);
    return event;
  }
  TRefPtr<TScheduledEvent> AddRecurring(std::uint32_t type, const char* hours,
                                        std::uint32_t dayFlags, std::uint32_t flags,
                                        std::vector<std::string> params = {}) {
    TRefPtr<TScheduledEvent> event = AddEvent(type, TTime(0), std::move(params));
    event->SetFlags(TScheduledEvent::kFlagRecurring | flags);
    event->SetHours(hours);
    event->SetDayFlags(dayFlags);
    return event;
  }

  // Passes every 5 s from `from` to `to` (both included): "<event id> <time>" for every run,
  // and "enter <time>" / "exit <time>" when the model's object changes its maintenance flag.
  Lines Simulate(const TTime& from, const TTime& to) {
    Lines seen;
    for (std::int64_t t = from.GetValue(); t <= to.GetValue(); t += 5) {
      SetNow(TTime(t));
      std::map<std::uint32_t, std::int64_t> before;
      for (int i = 0; i < Scheduler().GetEventCount(); ++i) {
        before[Scheduler().GetEventAt(i)->GetId()] = Scheduler().GetEventAt(i)->GetLastRun().GetValue();
      }
      const bool held = m_object->IsInMaintenance();
      if (!Pass()) continue;
      for (int i = 0; i < Scheduler().GetEventCount(); ++i) {
        const TScheduledEvent& event = *Scheduler().GetEventAt(i);
        if (event.GetLastRun().GetValue() != before[event.GetId()]) {
          seen.push_back(std::to_string(event.GetId()) + " " + Stamp(TTime(t)));
        }
      }
      if (m_object->IsInMaintenance() != held) {
        seen.push_back((held ? "exit " : "enter ") + Stamp(TTime(t)));
      }
    }
    return seen;
  }

  // The jobs the recording builders were asked for (log lines left out).
  Lines AskedJobs() const {
    Lines jobs;
    for (const std::string& line : Jobs()) {
      if (line.rfind("log ", 0) != 0) jobs.push_back(line);
    }
    return jobs;
  }
  // The jobs the action thread ran, once `count` of them ran ("run " left off).
  Lines RanJobs(size_t count) {
    EXPECT_TRUE(WaitUntil([&] { return Calls("run ").size() >= count; }, kWait));
    Lines jobs;
    for (const std::string& call : Calls("run ")) jobs.push_back(call.substr(4));
    return jobs;
  }

  TTimeZoneGuard m_zone{"Europe/Berlin"};
  TRecordingExecutors m_executors;
  std::unique_ptr<TActionJobBuilder> m_builder;
  std::uint32_t m_nextEventId = 5000;
};

class TSchedulerDayTest : public TSchedulerRunTest {
 protected:
  TSchedulerDayTest() : TSchedulerRunTest(true) {}
};

// ---- Execution by action type ----

TEST_F(TSchedulerRunTest, EachActionTypeMakesItsJob) {
  const uint32_t alice = AddOperator("alice", "a@x;b@x", "111;222", "pg-a");
  const uint32_t bob = AddOperator("bob", "c@x", "333", "pg-b");
  const uint32_t group = AddGroup("ops", {alice, bob});
  const std::string a = std::to_string(alice);
  const std::string g = std::to_string(group);
  m_core->GetProgramSettings().SetPageGateHost("pager.example.org");
  static const std::string kNone;
  const struct {
    std::uint32_t type;
    std::vector<std::string> params;
    Lines jobs;
  } kCases[] = {
      // The operator, then the group's other members, then the extra recipient.
      {1, {g, a, "extra@x", "Body"}, {"addrmail 0 to a@x b@x c@x extra@x | OVT scheduler | Body"}},
      {2, {g, a, "999", "Text"}, {"smsnumbers 0 to 111 222 333 999 | Text"}},
      {11, {g, a, "", "Page"}, {"pagegateids 0 pager.example.org to pg-a pg-b | Page"}},
      {1, {"", "", "", "Nobody"}, {"addrmail 0 to | OVT scheduler | Nobody"}},
      {3, {"notify", "-v \"a b\""}, {"command 0 notify <-v> <a b>"}},
      {4, {"uptime", "host1", "2222", "root", "pw", "1"}, {"remote 0 host1:2222 root/pw telnet | uptime"}},
      {4, {"uptime", "host1", "", "root", "pw", "0"}, {"remote 0 host1:0 root/pw ssh | uptime"}},
      {7, {"spooler", "srv"}, {"service 0 7 srv spooler"}},
      {8, {"spooler", "srv"}, {"service 0 8 srv spooler"}},
      {9, {"spooler", "srv"}, {"service 0 9 srv spooler"}},
      {10, {"spooler", "srv"}, {"service 0 10 srv spooler"}},
      {15, {"spooler", "srv"}, {"service 0 15 srv spooler"}},
      {12, {"srv", "Application"}, {"clearlog 0 Application srv "}},
      {13, {"bob", "srv", "hello"}, {"netsend 0 srv bob | hello"}},
      {14, {"00:11:22:33:44:55", "3", "2"}, {"wol 0 00:11:22:33:44:55 OVT scheduler 2 3"}},
      {19, {"http://h/x", "8080", "1", "a=b", "0", "u", "pw", "proxy", "3128"},
       {"http http://h/x plain 1 u/pw 8080 proxy:3128 | a=b"}},
      {19, {"http://h/x", "443", "2", "a=b", "1", "u", "pw", "", ""},
       {"http http://h/x tls 2 u/pw 443 :0 | a=b"}},
      {19, {"http://h/x", "80", "0"}, {"http http://h/x plain 2 / 80 :0 | "}},
      {5, {"host"}, {}},
      {6, {}, {}},
      {16, {"ftp"}, {}},
      {17, {"snmp"}, {}},
      {99, {}, {}},
  };
  TTime at = Local(2024, 5, 1, 10, 15, 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    m_recorder.Clear();
    at = TTime(at.GetValue() + 60);
    SetNow(at);
    const TRefPtr<TScheduledEvent> event = AddEvent(c.type, at, c.params);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(AskedJobs(), c.jobs);
    EXPECT_EQ(event->GetLastRun(), at);  // marked as run, whatever it did
  }
}

TEST_F(TSchedulerRunTest, ReportEventsQueueTheirRunAndStartIt) {
  const uint32_t alice = AddOperator("alice", "a@x;b@x");
  const uint32_t bob = AddOperator("bob", "c@x");
  const uint32_t group = AddGroup("ops", {alice, bob});
  SetNow(Local(2024, 5, 1, 10, 15, 0));
  AddEvent(18, Now(), {"0", std::to_string(group), "", "x@x"});
  const TRefPtr<TScheduledEvent> report =
      AddEvent(18, Now(), {"77", std::to_string(group), std::to_string(bob), "x@x", "out",
                           "ftp.example.org", "2121", "fu", "fp"});
  ASSERT_TRUE(Pass());
  EXPECT_EQ(report->GetLastRun(), Now());
  ASSERT_TRUE(WaitUntil([&] { return !Calls("report thread: done").empty(); }, kWait));
  const Lines settings = Calls("report thread: settings");
  ASSERT_EQ(settings.size(), 1u);  // report id 0 queued nothing
  EXPECT_EQ(settings[0],
            "report thread: settings '$$tavrix' template '' users c@x,a@x,b@x,x@x "
            "export off file '' separator ; odbc '' copy 'out' ftp ftp.example.org:2121");
  EXPECT_EQ(Scheduler().GetReportQueue().GetCount(), 0);
}

TEST_F(TSchedulerRunTest, TriggerEventTestsTheAgentOnTheRealManager) {
  auto gate = std::make_shared<TScriptedTestPlugin::TGate>();
  m_agent->SetGate(gate);
  m_agent->Script({true});
  SetNow(Local(2024, 5, 1, 10, 15, 0));
  AddEvent(20, Now(), {std::to_string(m_object->GetId()), std::to_string(m_agent->GetId())});
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(gate->WaitForArrivals(1, kWait));
}

TEST_F(TSchedulerRunTest, UptimeEventStartsTheManagersRefresh) {
  SetNow(Local(2024, 3, 10, 6, 0, 0));
  AddEvent(21, Now(), {"1"});
  ASSERT_TRUE(Pass());
  // The manager's worker reads the status series of the period.
  EXPECT_TRUE(WaitUntil([&] { return !Calls("statistics database: read range").empty(); }, kWait));
}

// ---- Days simulated in 5 s ticks through the real builders and action thread ----

TEST_F(TSchedulerDayTest, WeekdayEventRunsOnceAtEightInTheFirstPassOfTheMinute) {
  const TRefPtr<TScheduledEvent> event =
      AddRecurring(1, "8:00", 2 | 4 | 8 | 16 | 32, 0, {"", "", "ops@x", "Morning"});
  const Lines seen = Simulate(Local(2024, 3, 3), Local(2024, 3, 9, 23, 59, 55));
  const std::string id = std::to_string(event->GetId()) + " ";
  EXPECT_EQ(seen, (Lines{id + "2024-03-04 08:00:00", id + "2024-03-05 08:00:00",
                         id + "2024-03-06 08:00:00", id + "2024-03-07 08:00:00",
                         id + "2024-03-08 08:00:00"}));
  EXPECT_EQ(RanJobs(5), Lines(5, "mail 0  parts: to ops@x | OVT scheduler | Morning"));
}

TEST_F(TSchedulerDayTest, MonthEventRunsOnTheFifteenthAndTheLastDay) {
  const TRefPtr<TScheduledEvent> event =
      AddRecurring(5, "23:30", 0, TScheduledEvent::kFlagLastDayOfMonth);
  event->SetDaysOfMonth("15");
  Lines seen = Simulate(Local(2024, 2, 14), Local(2024, 2, 16, 0, 0, 0));
  const Lines tail = Simulate(Local(2024, 2, 28), Local(2024, 3, 1, 23, 59, 55));
  seen.insert(seen.end(), tail.begin(), tail.end());
  const std::string id = std::to_string(event->GetId()) + " ";
  EXPECT_EQ(seen, (Lines{id + "2024-02-15 23:30:00", id + "2024-02-29 23:30:00"}));
  EXPECT_TRUE(Calls("run ").empty());  // a reboot only marks the event
}

TEST_F(TSchedulerDayTest, OneShotRunsInItsMinuteAndIsRemovedInTheNextPass) {
  const TRefPtr<TScheduledEvent> event =
      AddEvent(3, Local(2024, 5, 1, 10, 15, 42), {"notify", "-v \"a b\""});
  event->SetFlags(TScheduledEvent::kFlagDeleteInactive);
  const Lines seen = Simulate(Local(2024, 5, 1, 10, 14), Local(2024, 5, 1, 10, 15, 0));
  EXPECT_EQ(seen, Lines{std::to_string(event->GetId()) + " 2024-05-01 10:15:00"});
  EXPECT_EQ(Scheduler().GetEventCount(), 1);
  Simulate(Local(2024, 5, 1, 10, 15, 5), Local(2024, 5, 1, 10, 15, 5));
  EXPECT_EQ(Scheduler().GetEventCount(), 0);
  EXPECT_EQ(RanJobs(1), Lines{"command 0 notify <-v> <a b>"});
}

TEST_F(TSchedulerDayTest, InactiveRecurringEventWithDeleteFlagIsRemoved) {
  const TRefPtr<TScheduledEvent> event =
      AddRecurring(1, "8:00", 127, TScheduledEvent::kFlagFirstDay | TScheduledEvent::kFlagDeleteInactive);
  event->SetActiveFrom(Local(2024, 6, 1));
  const TRefPtr<TScheduledEvent> kept = AddRecurring(1, "8:00", 127, TScheduledEvent::kFlagFirstDay);
  kept->SetActiveFrom(Local(2024, 6, 1));
  EXPECT_EQ(Simulate(Local(2024, 5, 1, 7, 59, 55), Local(2024, 5, 1, 8, 1)), Lines{});
  ASSERT_EQ(Scheduler().GetEventCount(), 1);
  EXPECT_EQ(Scheduler().GetEventAt(0), kept.Get());
}

TEST_F(TSchedulerDayTest, MarkedOnlyTypesAndAMailToNobody) {
  const TTime at = Local(2024, 5, 1, 10, 15);
  for (std::uint32_t type : {5u, 6u, 16u, 17u}) AddEvent(type, at, {"x", "y"});
  AddEvent(1, at, {"4242", "4343", "", "Nobody"});
  AddEvent(18, at, {"0", "", "", "r@x"});
  const Lines seen = Simulate(Local(2024, 5, 1, 10, 14, 55), Local(2024, 5, 1, 10, 16));
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(RanJobs(1), Lines{"mail 0  parts: to  | OVT scheduler | Nobody"});
  EXPECT_EQ(Scheduler().GetReportQueue().GetCount(), 0);
  EXPECT_TRUE(Calls("report thread").empty());
}

TEST_F(TSchedulerDayTest, UptimePeriods) {
  std::vector<std::string> periods;
  Scheduler().SetUptimeRefresh([&](std::int64_t start, std::int64_t end) {
    periods.push_back(Stamp(TTime(start)) + " - " + Stamp(TTime(end)));
    return true;
  });
  AddEvent(21, Local(2024, 3, 10, 6, 0), {"1"});
  AddEvent(21, Local(2024, 3, 4, 6, 0), {"1"});
  AddEvent(21, Local(2024, 1, 15, 6, 0), {"0"});
  for (const TTime& day : {Local(2024, 1, 15), Local(2024, 3, 4), Local(2024, 3, 10)}) {
    Simulate(TTime(day.GetValue() + 6 * 3600 - 60), TTime(day.GetValue() + 6 * 3600 + 60));
  }
  EXPECT_EQ(periods, (Lines{"2023-12-01 00:00:00 - 2023-12-31 23:59:59",
                            "2024-02-26 00:00:00 - 2024-03-03 23:59:59",
                            "2024-02-26 00:00:00 - 2024-03-03 23:59:59"}));
}

TEST_F(TSchedulerDayTest, HttpMethodsAndCommandArguments) {
  const TTime at = Local(2024, 5, 1, 10, 15);
  AddEvent(19, at, {"http://h/1", "80", "1"});
  AddEvent(19, at, {"http://h/2", "80", "2"});
  AddEvent(19, at, {"http://h/0", "80", "0"});
  AddEvent(3, at, {"notify", "-v \"a b\""});
  Simulate(at, at);
  EXPECT_EQ(RanJobs(4), (Lines{"http 0 http://h/1 plain 1 / 80 :0 | ",
                               "http 0 http://h/2 plain 2 / 80 :0 | ",
                               "http 0 http://h/0 plain 2 / 80 :0 | ",
                               "command 0 notify <-v> <a b>"}));
}

TEST_F(TSchedulerDayTest, QueuedReportsStartOneAfterAnother) {
  m_factory.holdReportThreads = true;
  TPtrArray<TString> recipients;
  recipients.Add("r@x");
  {
    TListLocks lock(m_core->GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    ASSERT_TRUE(lock.Lock(1000));
    for (std::uint32_t id : {31u, 0u, 32u, 33u}) Scheduler().QueueReportRun(id, recipients, "", "", "", "", 21);
  }
  EXPECT_EQ(Scheduler().GetReportQueue().GetCount(), 3);
  SetNow(Local(2024, 5, 1, 10, 0));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Oldest first.
    EXPECT_EQ(Scheduler().GetReportQueue().GetAt(0).reportId, 31u + static_cast<std::uint32_t>(run));
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(WaitUntil([&] { return Calls("report thread: start").size() == size_t(run) + 1; }, kWait));
    // While the scheduled run goes on, the next request waits in the queue.
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Scheduler().GetReportQueue().GetCount(), 2 - run);
    EXPECT_EQ(Calls("report thread: start").size(), size_t(run) + 1);
    m_factory.holdReportThreads = false;
    ASSERT_TRUE(WaitUntil([&] { return Calls("report thread: done").size() == size_t(run) + 1; }, kWait));
    m_factory.holdReportThreads = true;
  }
  Lines started;
  for (const std::string& line : Calls("report thread: report ")) started.push_back(line.substr(0, 29));
  EXPECT_EQ(started.size(), 3u);
}

TEST_F(TSchedulerDayTest, RecipientsAreEmptyWhileTheOperatorLockIsHeld) {
  const uint32_t alice = AddOperator("alice", "a@x");
  AddEvent(1, Local(2024, 5, 1, 10, 15), {"", std::to_string(alice), "", "Body"});
  {
    THeldLock held(m_core->GetModel().GetOperatorStore().GetOperatorLock());
    Simulate(Local(2024, 5, 1, 10, 15), Local(2024, 5, 1, 10, 15));
  }
  EXPECT_EQ(RanJobs(1), Lines{"mail 0  parts: to  | OVT scheduler | Body"});
}

TEST_F(TSchedulerDayTest, OneShotWhoseMinutePassedUnderAHeldLockStaysUnrun) {
  const TRefPtr<TScheduledEvent> event = AddEvent(3, Local(2024, 5, 1, 10, 15), {"notify"});
  {
    THeldLock held(m_core->GetSchedulerLock());
    EXPECT_EQ(Simulate(Local(2024, 5, 1, 10, 14, 55), Local(2024, 5, 1, 10, 15, 55)), Lines{});
  }
  EXPECT_EQ(Simulate(Local(2024, 5, 1, 10, 16), Local(2024, 5, 1, 10, 30)), Lines{});
  EXPECT_EQ(event->GetLastRun().GetValue(), 0);
  EXPECT_EQ(Scheduler().GetEventCount(), 1);
  EXPECT_TRUE(Calls("run ").empty());
}

// ---- Expired records and maintenance windows ----

TEST_F(TSchedulerRunTest, ExpiredSchedulesAndWindowsGoOnlyWithTheirDeleteFlag) {
  for (std::uint32_t flags : {TSchedule::kFlagEndDate | TSchedule::kFlagDeleteExpired,
                              TSchedule::kFlagEndDate}) {
    TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
    schedule->SetFlags(flags);
    schedule->SetActiveFrom(Local(2024, 3, 1));
    schedule->SetActiveTo(Local(2024, 3, 5));
    Scheduler().AddSchedule(schedule);
  }
  for (std::uint32_t flags : {TMaintenance::kFlagDeleteExpired, 0u}) {
    TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(Local(2024, 3, 1));
    window->SetFlags(TMaintenance::kFlagRecurring | TMaintenance::kFlagStartDate |
                     TMaintenance::kFlagEndDate | flags);
    window->SetStartTime(Local(2024, 3, 1, 10, 0));
    window->SetEndTime(Local(2024, 3, 5));
    window->SetDowntime(1, 0);
    window->SetDayFlags(127);
    window->AddObject(m_object->GetId());
    Scheduler().AddMaintenance(window);
  }
  // Held on the end date, kept through its last second.
  EXPECT_EQ(Simulate(Local(2024, 3, 5, 9, 59, 55), Local(2024, 3, 5, 10, 0)),
            Lines{"enter 2024-03-05 10:00:00"});
  Simulate(Local(2024, 3, 5, 10, 0, 5), Local(2024, 3, 5, 23, 59, 55));
  EXPECT_EQ(Scheduler().GetScheduleCount(), 2);
  EXPECT_EQ(Scheduler().GetMaintenanceCount(), 2);
  Simulate(Local(2024, 3, 6), Local(2024, 3, 6));
  ASSERT_EQ(Scheduler().GetScheduleCount(), 1);
  EXPECT_EQ(Scheduler().GetScheduleAt(0)->GetFlags(), TSchedule::kFlagEndDate);
  ASSERT_EQ(Scheduler().GetMaintenanceCount(), 1);
  EXPECT_EQ(Scheduler().GetMaintenanceAt(0)->GetFlags() & TMaintenance::kFlagDeleteExpired, 0u);
  // The window kept holds no more after its end date.
  EXPECT_EQ(Simulate(Local(2024, 3, 6, 9, 59), Local(2024, 3, 6, 11, 1)), Lines{});
}

TEST_F(TSchedulerRunTest, MaintenanceWindows) {
  struct TWindow {
    bool recurring;
    TTime start;
    std::uint32_t hours, minutes, dayFlags;
  };
  const struct {
    const char* name;
    std::vector<TWindow> windows;
    TTime from, to;
    Lines seen;
  } kCases[] = {
      {"one-shot 10:00 + 30 m",
       {{false, Local(2024, 5, 1, 10, 0, 37), 0, 30, 0}},
       Local(2024, 5, 1, 9, 59),
       Local(2024, 5, 1, 10, 31),
       {"enter 2024-05-01 10:00:00", "exit 2024-05-01 10:30:05"}},
      {"two windows on one object",
       {{false, Local(2024, 5, 1, 10, 0), 0, 30, 0}, {false, Local(2024, 5, 1, 10, 10), 1, 0, 0}},
       Local(2024, 5, 1, 9, 59),
       Local(2024, 5, 1, 11, 15),
       {"enter 2024-05-01 10:00:00", "exit 2024-05-01 11:10:05"}},
      {"23:00 + 2 h on Mondays, Monday night",
       {{true, Local(2024, 3, 1, 23, 0), 2, 0, 2}},
       Local(2024, 3, 4, 22, 59),
       Local(2024, 3, 5, 1, 1),
       {"enter 2024-03-04 23:00:00", "exit 2024-03-05 01:00:05"}},
      {"23:00 + 2 h on Mondays, Sunday night",
       {{true, Local(2024, 3, 1, 23, 0), 2, 0, 2}},
       Local(2024, 3, 3, 22, 59),
       Local(2024, 3, 4, 1, 1),
       {}},
      {"every second day from its start",
       {{true, Local(2024, 3, 1, 12, 0), 0, 1, 0}},
       Local(2024, 3, 2, 11, 59),
       Local(2024, 3, 3, 12, 2),
       {"enter 2024-03-03 12:00:00", "exit 2024-03-03 12:01:05"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    while (Scheduler().GetMaintenanceCount() > 0) {
      Scheduler().RemoveMaintenance(Scheduler().GetMaintenanceAt(0)->GetId());
    }
    for (const TWindow& w : c.windows) {
      TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(w.start);
      window->SetId(++m_nextEventId);
      window->SetFlags(w.recurring ? TMaintenance::kFlagRecurring : 0);
      window->SetStartTime(w.start);
      window->SetDowntime(w.hours, w.minutes);
      window->SetDayFlags(w.dayFlags);
      if (w.recurring && w.dayFlags == 0) window->SetEveryNthDay("2");
      window->AddObject(m_object->GetId());
      window->AddObject(987654);  // an object that does not exist
      Scheduler().AddMaintenance(window);
    }
    ClearLog();
    EXPECT_EQ(Simulate(c.from, c.to), c.seen);
    Lines expected;
    if (!c.seen.empty()) expected = {"Entering maintenance mode", "Exits from maintenance mode"};
    EXPECT_EQ(AgentMessages(), expected);
  }
}

TEST_F(TSchedulerRunTest, ObjectInMaintenanceIsNotTestedByTheTick) {
  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(Local(2024, 5, 1, 10, 0));
  window->SetDowntime(1, 0);
  window->AddObject(m_object->GetId());
  Scheduler().AddMaintenance(window);
  SetNow(Local(2024, 5, 1, 10, 5));
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(m_object->IsInMaintenance());
  TListLocks lock(m_core->GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  ASSERT_TRUE(lock.Lock(1000));
  EXPECT_TRUE(Scheduler().IsObjectInMaintenance(*m_object));
}

// ---- On duty through the alarm road, and the delete cascades ----

TEST_F(TSchedulerRunTest, OnDutyAlarmReachesOnlyTheOperatorWhoseRuleCoversNow) {
  const uint32_t day = AddOperator("day", "day@x");
  const uint32_t night = AddOperator("night", "night@x");
  const uint32_t group = AddGroup("ops", {day, night});
  m_object->SetOperatorGroupId(group);
  TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
  schedule->SetActiveFrom(Local(2024, 3, 4));
  TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
  block->SetLength(7);
  for (const auto& [op, from, to] : {std::tuple{day, 8, 17}, std::tuple{night, 18, 23}}) {
    TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
    rule->AddOperator(op);
    rule->SetDayFlags(127);
    rule->SetFlags(TScheduleRule::kFlagTimeWindow);
    rule->SetTimeFrom(Local(2024, 3, 4, from, 0));
    rule->SetTimeTo(Local(2024, 3, 4, to, 59));
    block->AddRule(rule);
  }
  schedule->AddBlock(block);
  Scheduler().AddSchedule(schedule);
  const TRefPtr<TAlarmAction> action = AddSingleAction(TAlarmAction::kSendMail);
  action->SetMailToGroup(0);  // the operators on duty, not the whole group
  action->SetToOperatorOnDuty(1);
  SetNow(Local(2024, 3, 6, 10, 30));
  EXPECT_TRUE(Scheduler().IsOperatorOnDuty(day));
  EXPECT_FALSE(Scheduler().IsOperatorOnDuty(night));
  Outcome(TTavrixPlugin::kStatusAlarm);
  const Lines jobs = AskedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NE(jobs[0].find("[day: day@x]"), std::string::npos) << jobs[0];
  EXPECT_EQ(jobs[0].find("night@x"), std::string::npos) << jobs[0];
}

TEST_F(TSchedulerRunTest, DeleteCascadesClearOperatorAndGroupFromTheRealScheduler) {
  const uint32_t keep = AddOperator("keep", "k@x");
  const uint32_t gone = AddOperator("gone", "g@x");
  const uint32_t group = AddGroup("doomed", {keep});
  TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
  TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
  TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
  rule->AddOperator(keep);
  rule->AddOperator(gone);
  block->AddRule(rule);
  schedule->AddBlock(block);
  Scheduler().AddSchedule(schedule);
  const TRefPtr<TScheduledEvent> mail =
      AddEvent(1, TTime(0), {std::to_string(group), std::to_string(gone), "", ""});
  {
    TListLocks locks(m_core->GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite},
                                              {TListLocks::kOperatorGroups, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(1000));
    m_core->GetModel().DeleteOperator(gone);
    m_core->GetModel().DeleteOperatorGroup(group);
  }
  EXPECT_EQ(std::vector<std::uint32_t>(rule->GetOperators().begin(), rule->GetOperators().end()),
            std::vector<std::uint32_t>{keep});
  EXPECT_EQ(mail->GetParam(TScheduledEvent::kOperatorParam), "");
  EXPECT_EQ(mail->GetParam(TScheduledEvent::kGroupParam), "");
}

TEST_F(TSchedulerRunTest, SettingsSaveAndLoadKeepTheThreeRecordKinds) {
  const uint32_t op = AddOperator("keep", "k@x");
  TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
  schedule->SetName("Night");
  TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
  block->SetLength(7);
  TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
  rule->AddOperator(op);
  rule->AddOperator(777777);  // gone: the start-up validation drops it
  block->AddRule(rule);
  schedule->AddBlock(block);
  Scheduler().AddSchedule(schedule);
  const TRefPtr<TScheduledEvent> event = AddRecurring(3, "3:33", 127, 0, {"notify", "-x"});
  // A mail event naming an operator and a group that are gone: the validation clears both.
  AddRecurring(1, "3:33", 127, 0, {"666666", "777777", "x@x", "Body"});
  TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(Local(2030, 1, 1));
  window->SetId(4711);
  window->AddObject(m_object->GetId());
  window->AddObject(888888);
  Scheduler().AddMaintenance(window);
  m_core->SaveSettings(false);
  ASSERT_TRUE(m_core->SaveSettings(true));

  MakeCore();
  ASSERT_TRUE(m_core->Start());
  TListLocks lock(m_core->GetListLocks(), {{TListLocks::kScheduler, TListLocks::kRead}});
  ASSERT_TRUE(lock.Lock(5000));
  ASSERT_EQ(Scheduler().GetScheduleCount(), 1);
  EXPECT_EQ(Scheduler().GetScheduleAt(0)->GetName(), "Night");
  const TScheduleRule& loaded = *Scheduler().GetScheduleAt(0)->GetBlockAt(0)->GetRuleAt(0);
  EXPECT_EQ(std::vector<std::uint32_t>(loaded.GetOperators().begin(), loaded.GetOperators().end()),
            std::vector<std::uint32_t>{op});
  ASSERT_EQ(Scheduler().GetEventCount(), 2);
  EXPECT_EQ(Scheduler().GetEventAt(0)->GetId(), event->GetId());
  EXPECT_EQ(Scheduler().GetEventParam(0, 1), "-x");
  EXPECT_EQ(Scheduler().GetEventParam(1, 0), "");
  EXPECT_EQ(Scheduler().GetEventParam(1, 1), "");
  EXPECT_EQ(Scheduler().GetEventParam(1, 2), "x@x");
  ASSERT_NE(Scheduler().FindMaintenance(4711), nullptr);
  const TPtrArray<std::uint32_t>& objects = Scheduler().FindMaintenance(4711)->GetObjects();
  EXPECT_EQ(std::vector<std::uint32_t>(objects.begin(), objects.end()),
            std::vector<std::uint32_t>{m_object->GetId()});
}

}  // namespace
}  // namespace ov
