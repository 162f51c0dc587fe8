#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actions/TScheduledEvent.h"
#include "foundation/TNameValueList.h"
#include "testing/CalendarTestBase.h"
#include "testing/TModelTestCore.h"

namespace ov {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

class TScheduledEventPageValuesTest : public TCalendarTestBase {
 protected:
  TScheduledEventPageValuesTest() {
    m_model.Factory().groupNamesById = {{3, "Admins"}};
    m_model.Factory().operatorLoginsById = {{5, "alice"}, {6, "<b>x</b>"}};
    m_model.Factory().reportNamesById = {{8, "Weekly"}};
  }
  TRefPtr<TScheduledEvent> Event(std::uint32_t type, std::vector<const char*> params) {
    TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(Now());
    event->SetActionType(type);
    for (size_t i = 0; i < params.size(); ++i) event->SetParam(static_cast<int>(i), params[i]);
    return event;
  }
  std::string Summary(const TScheduledEvent& event) {
    return event.GetSummary(m_model.Core().GetOperatorModule(), m_model.Core().GetReportModule())
        .Str();
  }

  TModelTestCore m_model;
};

INSTANTIATE_TEST_SUITE_P(Zones, TScheduledEventPageValuesTest,
                         testing::Values("Europe/Berlin", "UTC"), ZoneName);

TEST_P(TScheduledEventPageValuesTest, SummaryNamesWhatTheEventDoes) {
  const std::string multiByteCut = std::string(35, 'a') + "\xC3\xA9" + "bc";
  static const struct {
    const char* name;
    std::uint32_t type;
    std::vector<const char*> params;
    const char* summary;
  } kCases[] = {
      {"mail to all three", 1, {"3", "5", "ops@example.org"},
       "Send mail to  group Admins, operator alice,ops@example.org"},
      {"mail to an extra recipient", 1, {"", "", "ops@example.org"},
       "Send mail to ops@example.org"},
      {"mail to a deleted group", 1, {"77", "5"}, "Send mail to  operator alice"},
      {"sms to a group that is no number", 2, {"abc", "", "x"}, "Send SMS to x"},
      {"pagegate", 11, {"", "5", "pager"}, "Send message via PageGate to  operator alice,pager"},
      {"login stays plain", 11, {"", "6"}, "Send message via PageGate to  operator <b>x</b>"},
      {"command", 3, {"backup.sh"}, "Execute Windows command backup.sh"},
      {"service", 7, {"spooler", "pc1"}, "Stop service spooler on host pc1"},
      {"event log without host", 12, {"", "System"},
       "Clear eventlog(System)  on  agent host machine"},
      {"event log with host", 12, {"srv", "System"}, "Clear eventlog(System)  on srv"},
      {"net send", 13, {"bob", "pc1"}, "Net send to  user bob at host pc1"},
      {"wake-on-lan", 14, {"00:11:22:33:44:55"},
       "Send Wake-On-LAN packet on MAC 00:11:22:33:44:55"},
      {"report", 18, {"8", "3", "", "x@y"}, "Create report, send to  Weekly group Admins,x@y"},
      {"deleted report", 18, {"99", "3", "5"},
       "Create report, send to  group Admins, operator alice"},
      {"uptime last week, 57 bytes", 21, {"1"},
       "Refresh agent uptime statistics with data from last week."},
      {"uptime last month, 58 bytes", 21, {"2"},
       "Refresh agent uptime statistics with data from last month."},
      {"uptime without period", 21, {}, "Refresh agent uptime statistics with data from"},
      {"reboot", 5, {"host"}, "Reboot host"},
      {"61 bytes", 3, {"0123456789012345678901234567890123456"},
       "Execute Windows command 012345678901234567890123456789012345..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Summary(*Event(c.type, c.params)), c.summary);
  }
  // A character across the 60th byte goes whole.
  TRefPtr<TScheduledEvent> event = Event(3, {multiByteCut.c_str()});
  EXPECT_EQ(Summary(*event), "Execute Windows command " + std::string(35, 'a') + "...");
}

TEST_P(TScheduledEventPageValuesTest, FailedLookupsLeaveTheirPartsOut) {
  m_model.Factory().namesLocked = true;
  EXPECT_EQ(Summary(*Event(1, {"3", "5", "x@y"})), "Send mail to x@y");
  EXPECT_EQ(Summary(*Event(18, {"8", "3"})), "Create report, send to ");
  EXPECT_EQ(Event(1, {"3", "5", "x@y"})->GetSummary(nullptr, nullptr), "Send mail to x@y");
}

TEST_P(TScheduledEventPageValuesTest, TimingTexts) {
  constexpr std::uint32_t kRecurring = TScheduledEvent::kFlagRecurring;
  static const struct {
    const char* name;
    std::uint32_t flags;
    std::uint32_t dayFlags;
    const char* days;
    const char* hours;
    const char* timing;
  } kCases[] = {
      {"one-shot", 0, 2, "1", "8:00", "2024-05-01 10:15"},
      {"weekdays and hours", kRecurring, 2 | 4, "", "8:00,12:00",
       "Every Mon,Tue <br>&nbsp;At hour(s) 8:00,12:00"},
      {"every day", kRecurring, 0, "", "", "Every day "},
      {"every day with hours", kRecurring, 0, "", "8:00", "Every day <br>&nbsp;At hour(s) 8:00"},
      {"days of month rejoined", kRecurring, 0, ",1,,15,", "", "On day(s) 1,,15"},
      {"last day", kRecurring | TScheduledEvent::kFlagLastDayOfMonth, 0, "", "",
       "Last day in month "},
      {"first and last day", kRecurring | TScheduledEvent::kFlagFirstDay |
                                 TScheduledEvent::kFlagLastDay,
       1 | 64, "", "", "Active from 2024-05-01 to 2024-06-30<br>&nbsp;Every Sun,Sat "},
      {"hours past 40 bytes", kRecurring, 0, "", "10:00,11:00,12:00,13:00,14:00,15:00,16:00,17:00",
       "Every day <br>&nbsp;At hour(s) 10:00,11:00,12:00,13:00,14:00,15:00,16:0..."},
      {"stored texts escaped", kRecurring, 0, "1,<b>", "8:00&9",
       "On day(s) 1,&lt;b&gt;<br>&nbsp;At hour(s) 8:00&amp;9"},
      {"hours cut at a character", kRecurring, 0, "",
       "0123456789012345678901234567890123456789\xC3\xA9",
       "Every day <br>&nbsp;At hour(s) 0123456789012345678901234567890123456789..."},
      {"hours cut inside a character", kRecurring, 0, "",
       "012345678901234567890123456789012345678\xC3\xA9",
       "Every day <br>&nbsp;At hour(s) 012345678901234567890123456789012345678..."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TScheduledEvent event(Now());
    event.SetFlags(c.flags);
    event.SetDayFlags(c.dayFlags);
    event.SetDaysOfMonth(c.days);
    event.SetHours(c.hours);
    event.SetActiveFrom(Local(2024, 5, 1, 10, 15, 30));
    event.SetActiveTo(Local(2024, 6, 30, 18));
    EXPECT_EQ(event.GetTimingString(), c.timing);
  }
}

TEST_P(TScheduledEventPageValuesTest, ValuesInTheirOrderWithPasswordsHidden) {
  TRefPtr<TScheduledEvent> event = Event(4, {"ls", "host", "22", "root", "secret"});
  event->SetId(31);
  event->SetDescription("Nightly <job>");
  event->SetActiveFrom(Local(2024, 5, 1, 10, 15));
  event->SetActiveTo(TTime(0));
  event->SetDayFlags(0);
  event->SetFlags(0);
  event->SetHours("8:00");
  event->SetDaysOfMonth("1");
  TNameValueList values;
  event->FillTemplateValues(values, m_model.Core().GetOperatorModule(),
                            m_model.Core().GetReportModule());
  TPairs pairs;
  for (int i = 0; i < values.GetPairCount(); ++i) {
    pairs.emplace_back(values.GetPair(i).GetName().Str(), values.GetPair(i).GetValue().Str());
  }
  EXPECT_EQ(pairs, (TPairs{{"id", "31"},
                           {"description", "Nightly <job>"},
                           {"type", "4"},
                           {"typestring", "Execute command via SSH2/Telnet ls"},
                           {"activationhours", "8:00"},
                           {"activationdays", "1"},
                           {"activestring", "2024-05-01 10:15"},
                           {"activestartstring", "2024-05-01"},
                           {"activestopstring", ""},
                           {"activestarttime", "10:15"},
                           {"activestoptime", ""},
                           {"lastranstring", ""},
                           {"dayflags", "0"},
                           {"flags", "0"},
                           {"param0", "ls"},
                           {"param1", "host"},
                           {"param2", "22"},
                           {"param3", "root"},
                           {"param4", "******"},
                           {"param5", ""},
                           {"param6", ""},
                           {"param7", ""},
                           {"param8", ""},
                           {"param9", ""}}));
  EXPECT_EQ(std::string(TScheduledEvent::kMarkupValues[0]), "activestring");

  event->SetLastRun(Local(2024, 5, 1, 10, 15, 40));
  EXPECT_EQ(event->GetLastRunString(), "2024-05-01 10:15");
}

TEST_P(TScheduledEventPageValuesTest, PasswordParameters) {
  static const struct {
    std::uint32_t type;
    int index;
    bool password;
  } kCases[] = {
      {4, 4, true}, {19, 6, true}, {18, 8, true}, {4, 3, false}, {3, 4, false}, {19, 4, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
    EXPECT_EQ(TScheduledEvent::IsPasswordParam(c.type, c.index), c.password);
    TScheduledEvent event(Now());
    event.SetActionType(c.type);
    EXPECT_EQ(event.GetShownParam(c.index), "");
    event.SetPostedParam(c.index, "old");
    EXPECT_EQ(event.GetShownParam(c.index), c.password ? "******" : "old");
    // The form sends the mask back when the operator left the password alone.
    event.SetPostedParam(c.index, "******");
    EXPECT_EQ(event.GetParam(c.index), c.password ? "old" : "******");
    event.SetPostedParam(c.index, "new");
    EXPECT_EQ(event.GetParam(c.index), "new");
  }
}

}  // namespace
}  // namespace ov
