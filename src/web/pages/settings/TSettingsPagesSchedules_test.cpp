// The schedule pages through a real web server (the page-capture helper) over the real core
// model with the real scheduler, on a fake clock in a pinned zone: block lengths and their
// checks, the blocks in force, the rule summaries, copy, the store checks of the schedule,
// block, rule and maintenance forms, the list's three sort orders, the maintenance windows in
// force, the own-objects keep rule, and a save and load into a second manager.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "actions/TMaintenance.h"
#include "actions/TSchedule.h"
#include "actions/TScheduleBlock.h"
#include "actions/TScheduleRule.h"
#include "actions/TScheduledEvent.h"
#include "actions/TScheduler.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "core/TListLocks.h"
#include "foundation/TReadWriteLock.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/TTimeZoneGuard.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kAllButOwn = 0xFFFFF & ~0x80u;

// The settings module with a fixed object list (the model's object module is a recording
// fake without one); with the own-objects right only the objects of "own" show.
class TModuleWithObjects : public TSettingsModule {
 public:
  TModuleWithObjects(TTavrixCore& core, TScheduler* scheduler)
      : TSettingsModule(core.GetPageContext(), 200, scheduler) {}
  bool GetObjectList(TNameValueList& result, const TString&, bool ownObjectsOnly, int, int,
                     TString&) override {
    for (const auto& [id, name, own] : objects) {
      if (ownObjectsOnly && !own) continue;
      TPropertyRecord record;
      record.AddValue("objectname", TString(name));
      record.AddValue("objectid", static_cast<int>(id));
      result.GetRecords().AddTail(record);
    }
    return false;
  }
  struct TObject {
    uint32_t id;
    std::string name;
    bool own;
  };
  std::vector<TObject> objects;
};

TModelTestCore::TOptions LaterOnFakeClock() {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  options.fakeClock = true;
  return options;
}

class TSchedulePagesTest : public ::testing::Test {
 protected:
  TSchedulePagesTest() : m_zone("UTC"), m_model(LaterOnFakeClock()) {
    m_model.Factory().makeScheduler = [this](TTavrixCore& core) {
      auto scheduler = std::make_unique<TScheduler>(core.GetActionContext());
      m_scheduler = scheduler.get();
      return std::unique_ptr<IScheduler>(std::move(scheduler));
    };
    m_model.Factory().operatorLoginsById = {{5, "alice"}, {7, "<b>x"}};
    MakeModule();
    m_capture.AddOperator("admin", "pw", kAllButOwn);
    m_capture.AddOperator("own", "pw", TOperator::kRightSchedules | TOperator::kRightOwnObjects);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    SetClock(2024, 1, 10, 12);
  }

  void MakeModule() {
    m_model.MakeCore();
    m_module = std::make_unique<TModuleWithObjects>(m_model.Core(), m_scheduler);
    m_capture.SetSettingsModule(m_module.get());
  }
  static TTime Local(int year, int month, int day, int hour = 0, int minute = 0) {
    TTime time(0);
    EXPECT_TRUE(time.SetDateTime(year, month, day, hour, minute, 0));
    return time;
  }
  void SetClock(int year, int month, int day, int hour = 0, int minute = 0) {
    m_model.Clock().Set(static_cast<std::time_t>(Local(year, month, day, hour, minute).GetValue()));
  }

  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_admin);
  }

  // A new schedule through the form; its id (0 when the store failed).
  uint32_t NewSchedule(const std::string& name, const std::string& start,
                       const std::string& stop) {
    const int before = m_scheduler->GetScheduleCount();
    const TPageCapture::TPage page =
        Post("settings.schedule_store.xsi",
             "scheduleid=0&txtName=" + name + "&txtDescription=d&txtActiveStart1=" + start +
                 "&txtActiveStart2=&txtActiveStop1=" + stop + "&txtActiveStop2=&lasturl=");
    EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
    if (m_scheduler->GetScheduleCount() != before + 1) return 0;
    return m_scheduler->GetScheduleAt(before)->GetId();
  }
  // Stores a block (0: new) through the form; the message shown, empty on success.
  std::string StoreBlock(uint32_t scheduleId, uint32_t blockId, const std::string& length) {
    const TPageCapture::TPage page =
        Post("settings.schedule_storeblock.xsi",
             "scheduleid=" + std::to_string(scheduleId) + "&blockid=" + std::to_string(blockId) +
                 "&txtBlockLength=" + length);
    if (page.status == 302) {
      EXPECT_EQ(page.location, "settings.schedule_edit.xsi?scheduleid=" +
                                   std::to_string(scheduleId));
      return "";
    }
    return page.Variable("settings_error");
  }
  uint32_t BlockId(uint32_t scheduleId, int index) {
    return m_scheduler->FindSchedule(scheduleId)->GetBlockAt(index)->GetId();
  }
  TPageCapture::TPage Editor(uint32_t scheduleId) {
    TPageCapture::TPage page = Get("settings.schedule_edit.xsi?scheduleid=" +
                                   std::to_string(scheduleId));
    EXPECT_EQ(page.templateName, "settings_schedule_edit.xsi") << page.message;
    return page;
  }
  static std::string Form(std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
      if (!body.empty()) body += "&";
      body += std::string(name) + "=" + value;
    }
    return body;
  }

  TTimeZoneGuard m_zone;
  TModelTestCore m_model;
  TScheduler* m_scheduler = nullptr;
  std::unique_ptr<TModuleWithObjects> m_module;
  TPageCapture m_capture;
  std::string m_admin;
};

// A message as the page's variable holds it: escaped once on entry.
std::string Shown(const char* message) { return HtmlEscape(message).Str(); }

TEST_F(TSchedulePagesTest, BlockLengthsAgainstThePeriod) {
  // A 7-day schedule takes a 7-day block and refuses one more day.
  const uint32_t week = NewSchedule("Week", "2024-01-01", "2024-01-07");
  ASSERT_NE(week, 0u);
  EXPECT_EQ(StoreBlock(week, 0, "7"), "");
  EXPECT_EQ(StoreBlock(week, 0, "1"),
            Shown("Total block length can't exceed the length of the schedule (7 days)"));
  // Blocks 4 + 3: the first edited to 5 is refused, to 4 again accepted.
  const uint32_t split = NewSchedule("Split", "2024-01-01", "2024-01-07");
  EXPECT_EQ(StoreBlock(split, 0, "4"), "");
  EXPECT_EQ(StoreBlock(split, 0, "3"), "");
  EXPECT_EQ(StoreBlock(split, BlockId(split, 0), "5"),
            Shown("Total block length can't exceed the length of the schedule (7 days)"));
  EXPECT_EQ(StoreBlock(split, BlockId(split, 0), "4"), "");
  // The length field's own checks.
  static const struct {
    const char* length;
    const char* message;
  } kCases[] = {{"+++", "Block length is required"},
                {"7d", "Invalid block length entered"},
                {"-3", "Invalid block length entered"},
                {"0", "Block length must be > 0"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(StoreBlock(split, 0, c.length), Shown(c.message));
  }
  EXPECT_EQ(m_scheduler->FindSchedule(split)->GetBlockCount(), 2);
  // A period shortened under blocks of 10 days.
  const uint32_t open = NewSchedule("Open", "2024-01-01", "");
  EXPECT_EQ(StoreBlock(open, 0, "10"), "");
  const TPageCapture::TPage page = Post(
      "settings.schedule_store.xsi",
      "scheduleid=" + std::to_string(open) +
          "&txtName=Open&txtDescription=&txtActiveStart1=2024-01-01&txtActiveStop1=2024-01-05");
  EXPECT_EQ(page.Variable("settings_error"),
            Shown("Length of existing blocks (10 days) > new schedule length (5 days)"));
  // A block form without its block id stores nothing.
  EXPECT_EQ(Post("settings.schedule_storeblock.xsi",
                 "scheduleid=" + std::to_string(open) + "&txtBlockLength=2").status, 400);
  EXPECT_EQ(m_scheduler->FindSchedule(open)->GetBlockCount(), 1);
}

TEST_F(TSchedulePagesTest, BlocksInForceTheirDatesAndMoves) {
  const uint32_t cycle = NewSchedule("Cycle", "2024-01-01", "");
  EXPECT_EQ(StoreBlock(cycle, 0, "2"), "");
  EXPECT_EQ(StoreBlock(cycle, 0, "5"), "");
  // Day 9 is position 2 of the 7-day cycle: the second block.
  SetClock(2024, 1, 10, 12);
  TPageCapture::TPage page = Editor(cycle);
  EXPECT_EQ(page.LoopValues("l1", "BLOCK_ACTIVE"), (std::vector<std::string>{"<absent>", "1"}));
  EXPECT_EQ(page.LoopValues("l1", "blocktitle"),
            (std::vector<std::string>{"Mon, 08 Jan - Tue, 09 Jan", "Wed, 10 Jan - Sun, 14 Jan"}));
  EXPECT_EQ(page.LoopValues("l1", "odd_block"), (std::vector<std::string>{"1", "<absent>"}));
  EXPECT_TRUE(page.Has("OPERATOR_SCHEDULE_ACTIVE"));
  // Before the start nothing is in force.
  SetClock(2023, 12, 30, 12);
  page = Editor(cycle);
  EXPECT_EQ(page.LoopValues("l1", "BLOCK_ACTIVE"), (std::vector<std::string>{"<absent>", "<absent>"}));
  EXPECT_FALSE(page.Has("OPERATOR_SCHEDULE_ACTIVE"));
  // "1 day" with one date, "%d days" with two.
  const uint32_t days = NewSchedule("Days", "2024-01-01", "2024-01-31");
  EXPECT_EQ(StoreBlock(days, 0, "1"), "");
  EXPECT_EQ(StoreBlock(days, 0, "3"), "");
  page = Editor(days);
  EXPECT_EQ(page.LoopValues("l1", "blocklength"), (std::vector<std::string>{"1 day", "3 days"}));
  EXPECT_EQ(page.LoopValues("l1", "blocktitle"),
            (std::vector<std::string>{"Mon, 01 Jan", "Tue, 02 Jan - Thu, 04 Jan"}));
  // The first block up and the last down change nothing; "DOWN" moves towards the end.
  const uint32_t first = BlockId(days, 0);
  const uint32_t last = BlockId(days, 1);
  const std::string move = "settings.schedule_moveblock.xsi?scheduleid=" + std::to_string(days);
  EXPECT_EQ(Get(move + "&blockid=" + std::to_string(first) + "&dir=up").status, 302);
  EXPECT_EQ(Get(move + "&blockid=" + std::to_string(last) + "&dir=down").status, 302);
  EXPECT_EQ(BlockId(days, 0), first);
  EXPECT_EQ(Get(move + "&blockid=" + std::to_string(first) + "&dir=DOWN").status, 302);
  EXPECT_EQ(BlockId(days, 0), last);
  EXPECT_EQ(Get(move + "&blockid=" + std::to_string(first)).status, 400);
}

TEST_F(TSchedulePagesTest, RulesTheirSummaryAndChecks) {
  const uint32_t id = NewSchedule("Rules", "2024-01-01", "");
  EXPECT_EQ(StoreBlock(id, 0, "7"), "");
  const uint32_t block = BlockId(id, 0);
  const std::string head =
      "scheduleid=" + std::to_string(id) + "&blockid=" + std::to_string(block);
  TPageCapture::TPage page =
      Post("settings.schedule_storeblockrule.xsi",
           head + "&chkDay=2&chkDay=8&chkDay=32&lstOperator=5&lstOperator=7&lstOperator=5"
                  "&txtTimeFrom=&txtTimeTo=");
  EXPECT_EQ(page.status, 302);
  const TRefPtr<TScheduleRule> rule = m_scheduler->FindSchedule(id)->GetBlockAt(0)->GetRuleAt(0);
  EXPECT_EQ(rule->GetDayFlags(), 42u);
  EXPECT_EQ(std::vector<uint32_t>(rule->GetOperators().begin(), rule->GetOperators().end()),
            (std::vector<uint32_t>{5, 7}));
  page = Editor(id);
  const std::string text = page.LoopValues("l1", "blockdefinition").at(0);
  EXPECT_NE(text.find("Days: Mon,Wed,Fri<br>"), std::string::npos) << text;
  EXPECT_NE(text.find("Hours: All hours<br>"), std::string::npos) << text;
  EXPECT_NE(text.find("Operator(s): alice,&lt;b&gt;x<br>"), std::string::npos) << text;
  EXPECT_NE(text.find("<a title=\"Edit rule\" href=\"settings.schedule_editrule.xsi?scheduleid=" +
                      std::to_string(id)),
            std::string::npos)
      << text;

  // The rule form's checks: the last failing one's message shows, nothing is stored.
  static const struct {
    const char* from;
    const char* to;
    const char* message;
  } kCases[] = {
      {"08:00", "", "Both time fields must be entered"},
      {"", "17:00", "Both time fields must be entered"},
      {"17:00", "08:00", "Time to must be > time from"},
      {"08:00", "08:00", "Time to must be > time from"},
      {"25:00", "17:00", "Time to must be > time from"},
      {"8:00", "17:00", "Invalid time entered"},
      {"08:00", "17:30", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to);
    page = Post("settings.schedule_storeblockrule.xsi",
                head + "&ruleid=" + std::to_string(rule->GetId()) + "&chkDay=64&txtTimeFrom=" +
                    c.from + "&txtTimeTo=" + c.to);
    if (*c.message == 0) {
      EXPECT_EQ(page.status, 302);
    } else {
      EXPECT_EQ(page.Variable("settings_error"), Shown(c.message));
      EXPECT_EQ(page.Variable("64_CHECKED"), "checked");
      EXPECT_EQ(rule->GetDayFlags(), 42u);
    }
  }
  EXPECT_EQ(rule->GetDayFlags(), 64u);
  EXPECT_EQ(rule->GetTimeFromString(), "08:00");
  EXPECT_EQ(rule->GetTimeToString(), "17:30");
  page = Get("settings.schedule_editrule.xsi?" + head + "&ruleid=" + std::to_string(rule->GetId()));
  EXPECT_EQ(page.Variable("time_from"), "08:00");
  EXPECT_EQ(page.Variable("64_CHECKED"), "checked");
  // A form lacking its time fields stores nothing; a deleted rule is gone from the editor.
  EXPECT_EQ(Post("settings.schedule_storeblockrule.xsi", head + "&chkDay=1").status, 400);
  EXPECT_EQ(Get("settings.schedule_deleterule.xsi?" + head + "&ruleid=" +
                std::to_string(rule->GetId())).status, 302);
  EXPECT_EQ(m_scheduler->FindSchedule(id)->GetBlockAt(0)->GetRuleCount(), 0);
}

TEST_F(TSchedulePagesTest, CopyGetsNewIdsInOrder) {
  const uint32_t id = NewSchedule("Night%20shift", "2024-01-01", "2024-01-14");
  EXPECT_EQ(StoreBlock(id, 0, "7"), "");
  EXPECT_EQ(StoreBlock(id, 0, "7"), "");
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(Post("settings.schedule_storeblockrule.xsi",
                   "scheduleid=" + std::to_string(id) + "&blockid=" +
                       std::to_string(BlockId(id, b)) + "&chkDay=2&txtTimeFrom=&txtTimeTo=")
                  .status,
              302);
  }
  EXPECT_EQ(Get("settings.schedule_copy.xsi?scheduleid=" + std::to_string(id)).location,
            "settings.schedule_list.xsi");
  ASSERT_EQ(m_scheduler->GetScheduleCount(), 2);
  const TSchedule& source = *m_scheduler->GetScheduleAt(0);
  const TSchedule& copy = *m_scheduler->GetScheduleAt(1);
  EXPECT_EQ(copy.GetName(), "Copy of Night shift");
  EXPECT_EQ(copy.GetFlags(), source.GetFlags());
  // Schedule, then each block followed by its rules, all above every id of the source.
  std::vector<uint32_t> ids = {copy.GetId()};
  for (int b = 0; b < copy.GetBlockCount(); ++b) {
    ids.push_back(copy.GetBlockAt(b)->GetId());
    for (int r = 0; r < copy.GetBlockAt(b)->GetRuleCount(); ++r) {
      ids.push_back(copy.GetBlockAt(b)->GetRuleAt(r)->GetId());
    }
  }
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_GT(ids[0], source.GetBlockAt(1)->GetRuleAt(0)->GetId());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
  EXPECT_EQ(Get("settings.schedule_copy.xsi").status, 400);
}

TEST_F(TSchedulePagesTest, ScheduleFormChecks) {
  // Today is 2024-01-10.
  static const struct {
    const char* name;
    const char* start;
    const char* stop;
    bool expire;
    const char* message;
  } kCases[] = {
      {"", "", "", false, "Schedule name is missing"},
      {"A", "", "", false, "Invalid start date entered (YYYY-MM-DD)"},
      {"A", "2024-05-10", "2024-05-01", false,
       "Active start date must be less then or equal to active stop date"},
      {"A", "2024-05-10", "2024-5-1", false, "Invalid active end date entered (YYYY-MM-DD)"},
      {"A", "2024-01-01", "2024-01-09", true,
       "Can't create inactive schedule when the expire option is used"},
      {"A", "2024-05-10", "2024-05-10", false, ""},
      {"A", "2024-01-01", "2024-01-10", true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.start + " " + c.stop);
    const int before = m_scheduler->GetScheduleCount();
    const TPageCapture::TPage page =
        Post("settings.schedule_store.xsi",
             Form({{"scheduleid", "0"}, {"txtName", c.name}, {"txtDescription", ""},
                   {"txtActiveStart1", c.start}, {"txtActiveStop1", c.stop}, {"lasturl", ""}}) +
                 (c.expire ? "&chkExpire=1" : ""));
    if (*c.message == 0) {
      EXPECT_EQ(page.status, 302);
      EXPECT_EQ(page.location, "settings.schedule_list.xsi");
      EXPECT_EQ(m_scheduler->GetScheduleCount(), before + 1);
    } else {
      EXPECT_EQ(page.Variable("settings_error"), Shown(c.message));
      EXPECT_EQ(page.Variable("NEWSCHEDULE"), "1");
      EXPECT_EQ(m_scheduler->GetScheduleCount(), before);
    }
  }
  const TSchedule& stored = *m_scheduler->GetScheduleAt(1);
  EXPECT_EQ(stored.GetFlags(), TSchedule::kFlagStartDate | TSchedule::kFlagEndDate |
                                   TSchedule::kFlagDeleteExpired);
  EXPECT_EQ(stored.GetActiveString(), "2024-01-01 -- 2024-01-10");
  // A form lacking a required field: 400, nothing stored.
  EXPECT_EQ(Post("settings.schedule_store.xsi",
                 "scheduleid=0&txtName=B&txtDescription=&txtActiveStart1=2024-01-01").status,
            400);
  EXPECT_EQ(m_scheduler->GetScheduleCount(), 2);
  // A name with markup shows escaped once (the page's variables hold it as entered).
  const uint32_t id = NewSchedule("%3Cb%3E", "2024-01-01", "");
  TPageCapture::TPage page = Get("settings.schedule_list.xsi");
  EXPECT_EQ(page.LoopValues("l1", "name").front(), "&lt;b&gt;");
  EXPECT_EQ(Editor(id).Variable("schedulename"), "&lt;b&gt;");
  page = Get("settings.schedule_prop.xsi?scheduleid=" + std::to_string(id));
  EXPECT_EQ(page.Variable("name"), "&lt;b&gt;");
  EXPECT_EQ(page.Variable("activestart1"), "2024-01-01");
  EXPECT_FALSE(page.Has("activestop1"));
  page = Get("settings.schedule_confirmremove.xsi?scheduleid=" + std::to_string(id));
  EXPECT_EQ(page.Variable("schedule_name"), "&lt;b&gt;");
  EXPECT_EQ(Get("settings.schedule_delete.xsi?scheduleid=" + std::to_string(id)).status, 302);
  EXPECT_EQ(m_scheduler->FindSchedule(id), nullptr);
}

TEST_F(TSchedulePagesTest, ListSortOrders) {
  const TTime now = Local(2024, 1, 10);
  {
    TRefPtr<TScheduledEvent> ten = MakeRef<TScheduledEvent>(now);
    ten->SetId(9001);
    ten->SetActionType(10);
    TRefPtr<TScheduledEvent> two = MakeRef<TScheduledEvent>(now);
    two->SetId(9002);
    two->SetActionType(2);
    m_scheduler->AddEvent(two);
    m_scheduler->AddEvent(ten);
  }
  NewSchedule("Late", "2024-03-01", "");
  NewSchedule("Early", "2023-02-01", "");
  const auto window = [&](const char* hours, const char* minutes) {
    EXPECT_EQ(Post("settings.maint_store.xsi",
                   Form({{"scheduleid", "0"}, {"txtMainDate", "2024-02-01"},
                         {"txtMainTime", "10:00"}, {"txtDowntimeH", hours},
                         {"txtDowntimeM", minutes}, {"txtValidStart", ""}, {"txtValidStop", ""},
                         {"txtEveryNDay", ""}, {"txtDayInMonth", ""}}))
                  .status,
              302);
  };
  window("2", "0");
  window("1", "30");
  TNameValueList events;
  TString error;
  ASSERT_TRUE(m_module->GetEventList(events, 1, error));
  ASSERT_EQ(events.GetRecords().GetCount(), 2);
  EXPECT_EQ(events.GetRecords().GetAt(0).GetText("type"), "10");
  TPageCapture::TPage page = Get("settings.schedule_list.xsi?sort=1&sort2=2");
  EXPECT_EQ(page.LoopValues("l1", "activeperiod"),
            (std::vector<std::string>{"2023-02-01 -- ", "2024-03-01 -- "}));
  EXPECT_EQ(page.LoopValues("l2", "maint_downtime"),
            (std::vector<std::string>{"1h 30m", "2h 0m"}));
  page = Get("settings.schedule_list.xsi?sort=-1");
  EXPECT_EQ(page.LoopValues("l1", "name"), (std::vector<std::string>{"Late", "Early"}));
  page = Get("settings.schedule_list.xsi");
  EXPECT_EQ(page.LoopValues("l1", "name"), (std::vector<std::string>{"Early", "Late"}));
}

TEST_F(TSchedulePagesTest, MaintenanceFormChecks) {
  // Today is 2024-01-10 12:00.
  static const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> fields;
    const char* extra;
    const char* message;
  } kCases[] = {
      {"single", {{"txtMainDate", "2024-02-01"}, {"txtDowntimeH", "1"}, {"txtDowntimeM", "0"}}, "", ""},
      {"single and Monday", {{"txtMainDate", "2024-02-01"}, {"txtDowntimeH", "1"}}, "&chkDay=2",
       "Either specify a single maintenance schedule, or a repeating schedule"},
      {"weekly", {{"txtDowntimeH", "1"}}, "&chkDay=2&chkDay=32", ""},
      {"no time", {{"txtMainTime", ""}, {"txtMainDate", "2024-02-01"}, {"txtDowntimeH", "1"}}, "",
       "Time of day for maintenance is required"},
      {"bad date, no time", {{"txtMainTime", ""}, {"txtMainDate", "2024-2-1"}, {"txtDowntimeH", "1"}},
       "", "Time of day for maintenance is required"},
      {"days 1,15,31", {{"txtDayInMonth", "1,15,31"}, {"txtDowntimeH", "1"}}, "", ""},
      {"blank after comma", {{"txtDayInMonth", "1,%2015"}, {"txtDowntimeH", "1"}}, "",
       "Invalid day in month entered (day1,day2,...), separate entries with comma"},
      {"day 32", {{"txtDayInMonth", "32"}, {"txtDowntimeH", "1"}}, "",
       "Invalid day in month entered (day1,day2,...), separate entries with comma"},
      {"two commas", {{"txtDayInMonth", "1,,2"}, {"txtDowntimeH", "1"}}, "", ""},
      {"hours 24", {{"txtMainDate", "2024-02-01"}, {"txtDowntimeH", "24"}}, "",
       "Invalid downtime entered"},
      {"minutes 60", {{"txtMainDate", "2024-02-01"}, {"txtDowntimeM", "60"}}, "",
       "Invalid downtime entered"},
      {"minutes only", {{"txtMainDate", "2024-02-01"}, {"txtDowntimeM", "30"}}, "", ""},
      {"no downtime", {{"txtMainDate", "2024-02-01"}}, "", "Downtime is required"},
      {"every N without start", {{"txtEveryNDay", "3"}, {"txtDowntimeH", "1"}}, "",
       "Need to enter a start active date to use every Nth day option"},
      {"every 0th", {{"txtEveryNDay", "0"}, {"txtValidStart", "2024-01-01"}, {"txtDowntimeH", "1"}},
       "", ""},
      {"Saturday and month end", {{"txtDowntimeH", "1"}}, "&chkDay=64&chkLastInMonth=1",
       "Last in month option not selectable with day of week"},
      {"start after stop",
       {{"txtValidStart", "2024-03-01"}, {"txtValidStop", "2024-02-01"}, {"txtDowntimeH", "1"}},
       "&chkDay=2", "Active start date must be less then or equal to active stop date"},
      {"past single expiring", {{"txtMainDate", "2024-01-09"}, {"txtDowntimeH", "1"}},
       "&chkExpireSingle=1", "Can't create inactive schedule when the expire option is used"},
      {"past single kept", {{"txtMainDate", "2024-01-09"}, {"txtDowntimeH", "1"}}, "", ""},
      {"stop yesterday expiring", {{"txtValidStop", "2024-01-09"}, {"txtDowntimeH", "1"}},
       "&chkDay=2&chkExpireRepeating=1",
       "Can't create inactive schedule when the expire option is used"},
      {"stop today expiring", {{"txtValidStop", "2024-01-10"}, {"txtDowntimeH", "1"}},
       "&chkDay=2&chkExpireRepeating=1", ""},
      {"nothing", {{"txtDowntimeH", "1"}}, "",
       "Either specify a single maintenance schedule, or a repeating schedule"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<const char*, std::string>> all = {
        {"scheduleid", "0"},   {"txtMainDate", ""},   {"txtMainTime", "14:00"},
        {"txtDowntimeH", ""},  {"txtDowntimeM", ""},  {"txtValidStart", ""},
        {"txtValidStop", ""},  {"txtEveryNDay", ""},  {"txtDayInMonth", ""}};
    for (const auto& [name, value] : c.fields) {
      for (auto& field : all) {
        if (std::string(field.first) == name) field.second = value;
      }
    }
    std::string body;
    for (const auto& [name, value] : all) body += std::string(body.empty() ? "" : "&") + name + "=" + value;
    const int before = m_scheduler->GetMaintenanceCount();
    const TPageCapture::TPage page = Post("settings.maint_store.xsi", body + c.extra);
    if (*c.message == 0) {
      EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
      EXPECT_EQ(m_scheduler->GetMaintenanceCount(), before + 1);
    } else {
      EXPECT_EQ(page.Variable("settings_error"), Shown(c.message));
      EXPECT_EQ(m_scheduler->GetMaintenanceCount(), before);
    }
  }
  // The weekly window: weekday flags 34, no active period, 2000-01-01 as its date.
  const TMaintenance& weekly = *m_scheduler->GetMaintenanceAt(1);
  EXPECT_EQ(weekly.GetDayFlags(), 34u);
  EXPECT_EQ(weekly.GetFlags(), TMaintenance::kFlagRecurring);
  EXPECT_EQ(weekly.GetStartDateString(), "2000-01-01");
  TPageCapture::TPage page = Get("settings.maint_edit.xsi?scheduleid=" +
                                 std::to_string(weekly.GetId()));
  EXPECT_EQ(page.Variable("validstart"), "");
  EXPECT_EQ(page.Variable("34_CHECKED"), "");
  EXPECT_EQ(page.Variable("2_CHECKED"), "checked");
  EXPECT_EQ(page.Variable("32_CHECKED"), "checked");
  // A form lacking a field: 400.
  EXPECT_EQ(Post("settings.maint_store.xsi",
                 "scheduleid=0&txtMainDate=2024-02-01&txtMainTime=10:00&txtDowntimeH=1"
                 "&txtDowntimeM=&txtValidStart=&txtValidStop=&txtEveryNDay=").status,
            400);
}

TEST_F(TSchedulePagesTest, MaintenanceStoreKeepsWhatTheFormDoesNotSet) {
  m_module->objects = {{31, "mine", true}, {32, "theirs", false}};
  const std::string rest =
      "&txtMainTime=14:00&txtDowntimeH=1&txtDowntimeM=0&txtValidStart=&txtValidStop="
      "&txtEveryNDay=&txtDayInMonth=";
  // A repeating window on Mondays with both objects, an object posted twice.
  ASSERT_EQ(Post("settings.maint_store.xsi", "scheduleid=0&txtMainDate=&chkDay=2&lstObjects=31"
                                             "&lstObjects=32&lstObjects=31" +
                                                 rest).status,
            302);
  TMaintenance& window = *m_scheduler->GetMaintenanceAt(0);
  const std::string id = std::to_string(window.GetId());
  EXPECT_EQ(std::vector<uint32_t>(window.GetObjects().begin(), window.GetObjects().end()),
            (std::vector<uint32_t>{31, 32}));
  // Turned single: the repeating fields stay as they were.
  ASSERT_EQ(Post("settings.maint_store.xsi", "scheduleid=" + id +
                                                 "&txtMainDate=2024-02-01&lstObjects=31" + rest)
                .status,
            302);
  EXPECT_EQ(window.GetFlags(), TMaintenance::kFlagStartDate);
  EXPECT_EQ(window.GetDayFlags(), 2u);
  EXPECT_EQ(window.GetStartDateString(), "2024-02-01");
  EXPECT_EQ(window.GetObjects().GetCount(), 1);
  // With the own-objects right: the other group's object stays, a posted foreign id does not
  // enter.
  window.AddObject(32);
  const std::string own = m_capture.LogIn("own", "pw");
  ASSERT_FALSE(own.empty());
  const TPageCapture::TPage form = m_capture.Get("settings.maint_edit.xsi?scheduleid=" + id, own);
  EXPECT_EQ(form.LoopValues("l1", "objectname"), (std::vector<std::string>{"mine"}));
  ASSERT_EQ(m_capture.Post("settings.maint_store.xsi",
                           "scheduleid=" + id + "&txtMainDate=2024-02-01&lstObjects=33" + rest,
                           own).status,
            302);
  EXPECT_EQ(std::vector<uint32_t>(window.GetObjects().begin(), window.GetObjects().end()),
            (std::vector<uint32_t>{32}));
}

TEST_F(TSchedulePagesTest, WindowsInForceOnTheClock) {
  const TRefPtr<TTavrixObject> once = m_model.AddObject("once");
  const TRefPtr<TTavrixObject> weekly = m_model.AddObject("weekly");
  const std::string rest = "&txtDowntimeH=1&txtDowntimeM=30&txtValidStop=&txtEveryNDay="
                           "&txtDayInMonth=&lstObjects=";
  ASSERT_EQ(Post("settings.maint_store.xsi",
                 "scheduleid=0&txtMainDate=2024-01-12&txtMainTime=14:00&txtValidStart=" + rest +
                     std::to_string(once->GetId()))
                .status,
            302);
  // Wednesdays from 2024-01-01 at 22:00.
  ASSERT_EQ(Post("settings.maint_store.xsi",
                 "scheduleid=0&txtMainDate=&txtMainTime=22:00&txtValidStart=2024-01-01&chkDay=8" +
                     rest + std::to_string(weekly->GetId()))
                .status,
            302);
  // The scheduler's pass as the tick makes it, at the clock's time.
  const auto pass = [&] {
    TPtrArray<TRefPtr<TTavrixObject>> objects;
    objects.Add(once);
    objects.Add(weekly);
    TListLocks lock(m_model.Core().GetListLocks(), {{TListLocks::kScheduler, TListLocks::kWrite}});
    ASSERT_TRUE(lock.Lock(1000));
    m_scheduler->Run(objects);
  };
  static const struct {
    int day, hour, minute;
    bool once, weekly;
  } kCases[] = {
      {12, 13, 59, false, false}, {12, 14, 0, true, false},  {12, 15, 30, true, false},
      {12, 15, 31, false, false}, {10, 21, 59, false, false}, {10, 22, 0, false, true},
      {10, 23, 30, false, true},  {10, 23, 31, false, false}, {11, 22, 0, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute));
    SetClock(2024, 1, c.day, c.hour, c.minute);
    pass();
    EXPECT_EQ(m_scheduler->IsObjectInMaintenance(*once), c.once);
    EXPECT_EQ(m_scheduler->IsObjectInMaintenance(*weekly), c.weekly);
  }
}

TEST_F(TSchedulePagesTest, StoredThroughThePagesSurvivesSaveAndLoad) {
  // Records that exist, so that the load's reference checks keep them.
  const uint32_t alice = m_model.AddOperator("alice");
  const uint32_t host = m_model.AddObject("mine")->GetId();
  m_model.Factory().operatorLoginsById = {{alice, "alice"}};
  const uint32_t id = NewSchedule("Kept", "2024-01-01", "2024-01-31");
  EXPECT_EQ(StoreBlock(id, 0, "3"), "");
  EXPECT_EQ(StoreBlock(id, 0, "4"), "");
  EXPECT_EQ(Post("settings.schedule_storeblockrule.xsi",
                 "scheduleid=" + std::to_string(id) + "&blockid=" + std::to_string(BlockId(id, 1)) +
                     "&chkDay=2&chkDay=4&lstOperator=" + std::to_string(alice) +
                     "&txtTimeFrom=08:00&txtTimeTo=17:00")
                .status,
            302);
  m_module->objects = {{host, "mine", true}};
  EXPECT_EQ(Post("settings.maint_store.xsi",
                 "scheduleid=0&txtMainDate=&txtMainTime=22:00&txtDowntimeH=2&txtDowntimeM=15"
                 "&txtValidStart=2024-01-01&txtValidStop=2024-06-30&txtEveryNDay=&txtDayInMonth=1,15"
                 "&chkExpireRepeating=1&lstObjects=" + std::to_string(host))
                .status,
            302);
  const auto snapshot = [&] {
    std::vector<std::string> pairs;
    TNameValueList schedule;
    TNameValueList windows;
    TString error;
    EXPECT_TRUE(m_module->GetSchedule(id, schedule, error)) << error.Str();
    EXPECT_TRUE(m_module->GetMaintenanceList(windows, -1, error)) << error.Str();
    for (int i = 0; i < schedule.GetPairCount(); ++i) {
      pairs.push_back(schedule.GetPair(i).GetName().Str() + "=" + schedule.GetPair(i).GetValue().Str());
    }
    for (const TNameValueList* list : {&schedule, &windows}) {
      for (int r = 0; r < list->GetRecords().GetCount(); ++r) {
        const TPropertyRecord& record = list->GetRecords().GetAt(r);
        for (int i = 0; i < record.GetPairCount(); ++i) {
          pairs.push_back(record.GetPair(i).GetName().Str() + "=" + record.GetPair(i).GetValue().Str());
        }
      }
    }
    return pairs;
  };
  const std::vector<std::string> before = snapshot();
  ASSERT_TRUE(m_model.Core().SaveSettings(true));
  m_capture.SetSettingsModule(nullptr);
  m_module.reset();
  MakeModule();
  ASSERT_TRUE(m_model.Core().Start());
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(m_scheduler->GetScheduleCount(), 1);
  EXPECT_EQ(m_scheduler->GetMaintenanceCount(), 1);
}

TEST_F(TSchedulePagesTest, RuleNamesFromTheOperatorModule) {
  m_model.Factory().makeOperatorModule = [](TTavrixCore& core) {
    return std::unique_ptr<IOperatorModule>(
        std::make_unique<TOperatorModule>(core.GetPageContext(), 1000));
  };
  MakeModule();
  const uint32_t carol = m_model.AddOperator("carol");
  const uint32_t dave = m_model.AddOperator("<i>dave");
  const uint32_t id = NewSchedule("Names", "2024-01-01", "");
  EXPECT_EQ(StoreBlock(id, 0, "7"), "");
  EXPECT_EQ(Post("settings.schedule_storeblockrule.xsi",
                 "scheduleid=" + std::to_string(id) + "&blockid=" +
                     std::to_string(BlockId(id, 0)) + "&lstOperator=" + std::to_string(dave) +
                     "&lstOperator=424242&lstOperator=" + std::to_string(carol) +
                     "&txtTimeFrom=&txtTimeTo=")
                .status,
            302);
  const std::string text = Editor(id).LoopValues("l1", "blockdefinition").at(0);
  EXPECT_NE(text.find("Operator(s): &lt;i&gt;dave,carol<br>"), std::string::npos) << text;
}

TEST_F(TSchedulePagesTest, NoSchedulerLockWhileTheOperatorNamesAreAwaited) {
  // The real operator module, which waits for the operators lock (1 s here).
  m_model.Factory().makeOperatorModule = [](TTavrixCore& core) {
    return std::unique_ptr<IOperatorModule>(
        std::make_unique<TOperatorModule>(core.GetPageContext(), 1000));
  };
  MakeModule();
  const uint32_t id = NewSchedule("Held", "2024-01-01", "");
  EXPECT_EQ(StoreBlock(id, 0, "7"), "");
  EXPECT_EQ(Post("settings.schedule_storeblockrule.xsi",
                 "scheduleid=" + std::to_string(id) + "&blockid=" +
                     std::to_string(BlockId(id, 0)) + "&chkDay=2&lstOperator=5"
                     "&txtTimeFrom=&txtTimeTo=")
                .status,
            302);
  TListLocks::TSet& locks = m_model.Core().GetListLocks();
  TNameValueList schedule;
  {
    THeldLock operators(locks.Get(TListLocks::kOperators));
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread page([&] {
      TString error;
      EXPECT_TRUE(m_module->GetSchedule(id, schedule, error)) << error.Str();
      done = true;
    });
    // Well inside the page's wait for the operators, a writer gets the scheduler at once.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
      std::this_thread::yield();
    }
    EXPECT_FALSE(done.load());
    TReadWriteLock& scheduler = locks.Get(TListLocks::kScheduler);
    EXPECT_TRUE(scheduler.WriteLock(0));
    scheduler.WriteUnlock();
    page.join();
  }
  // The look-up failed: the rule shows without its operators line.
  ASSERT_EQ(schedule.GetRecords().GetCount(), 1);
  const std::string text = schedule.GetRecords().GetAt(0).GetText("description").Str();
  EXPECT_NE(text.find("Days: Mon<br>"), std::string::npos) << text;
  EXPECT_EQ(text.find("Operator(s)"), std::string::npos) << text;
}

}  // namespace
}  // namespace ov
