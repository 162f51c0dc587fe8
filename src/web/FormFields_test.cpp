// The form-field checks of the settings pages: character classes, IP range lists, dates and
// times and their comparisons with now (a fake clock's time in a pinned time zone), and the
// one HTML escape the pages rely on.
#include "web/FormFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/Escaping.h"
#include "foundation/TTime.h"
#include "testing/TFakeClock.h"
#include "testing/TTimeZoneGuard.h"
#include "web/ClientFilter.h"
#include "web/PageUtil.h"
#include "web/TCalendarDateTime.h"

namespace ov {
namespace {

TEST(FormFieldsTest, DigitsOnly) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {{"", true}, {"0123", true}, {"12a", false}, {"-1", false}, {" 1", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsAllDigits(c.text), c.valid);
  }
  EXPECT_FALSE(IsAllDigits(nullptr));
}

// HTTP request parameters: CR LF joined to LF first; every remaining line needs a name and "=".
TEST(FormFieldsTest, HttpParameters) {
  static const struct {
    std::string_view sent;
    const char* joined;
    bool valid;
  } kCases[] = {
      {"", "", true},
      {"a=1", "a=1", true},
      {"a=1\r\nb=2", "a=1\nb=2", true},
      {"a=1\n\nb=2", "a=1\n\nb=2", true},
      {"a=1\r\n\r\nb=2", "a=1\n\nb=2", true},
      {"a=\nb==", "a=\nb==", true},
      {"=a", "=a", false},
      {"a=1\nb", "a=1\nb", false},
      {"a=1\r\rb=2", "a=1\r\rb=2", true},
      {"a=1\n\r\r\nb=2", "a=1\n\r\nb=2", false},
      {"a=1\r", "a=1\r", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.sent));
    const TString joined = JoinCrLfToLf(c.sent);
    EXPECT_EQ(joined.Str(), c.joined);
    EXPECT_EQ(AreValidHttpParameters(joined.View()), c.valid);
  }
}

TEST(FormFieldsTest, EmailAddress) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {
      {"ops@example.org", true},
      {"first.last-x_y@host-1.net", true},
      {"a@b@c", false},
      {"ops @example.org", false},
      {"", true},
      {"no-at-sign", true},
      {"ops+tag@example.org", false},
      {"\xc3\xa9@x", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidEmailAddress(c.text), c.valid);
  }
  EXPECT_FALSE(IsValidEmailAddress(nullptr));
}

TEST(FormFieldsTest, PhoneNumber) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {{"+4670123", false}, {"070 12-34 56", true}, {"", true}, {"07a", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidPhoneNumber(c.text), c.valid);
  }
  EXPECT_FALSE(IsValidPhoneNumber(nullptr));
}

TEST(FormFieldsTest, MacAddress) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {
      {"00-1a-2B-3c-4D-5e", true}, {" 00-1A-2B-3C-4D-5E ", true}, {"00:1a:2b:3c:4d:5e", false},
      {"001a2b3c4d5e", false},     {"00-1a-2b-3c-4d-5g", false},  {"00-1a-2b-3c-4d", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidMacAddress(c.text), c.valid);
  }
}

TEST(FormFieldsTest, IpAddressAndNumber) {
  static const struct {
    const char* text;
    bool valid;
    uint32_t number;
  } kCases[] = {
      {"192.168.0.1", true, 0xC0A80001u},
      {"256.1.1.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1..2.3", false, 0},
      {" 1.2.3.4", false, 0},
      {"001.002.003.004", true, 0x01020304u},
      {"10.0.0.1", true, (10u << 24) + 1},
      {"10.a.0.1", false, 0},
      {"0010.0.0.1", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    uint32_t value = 0;
    EXPECT_EQ(ParseDottedQuad(c.text, value), c.valid);
    EXPECT_EQ(DottedQuadToNumber(c.text), c.number);
  }
}

TEST(FormFieldsTest, IpRange) {
  static const struct {
    const char* text;
    bool valid;
    const char* from;
    const char* to;
  } kCases[] = {
      {"10.0.0.1-10.0.0.5", true, "10.0.0.1", "10.0.0.5"},
      {" 10.0.0.1 - 10.0.0.5 ", true, "10.0.0.1", "10.0.0.5"},
      {"10.0.0.5-10.0.0.1", false, nullptr, nullptr},
      {"10.0.0.1", false, nullptr, nullptr},
      {"10.0.0.7-10.0.0.7", true, "10.0.0.7", "10.0.0.7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TString from, to;
    EXPECT_EQ(ParseIpRange(c.text, from, to), c.valid);
    if (c.valid) {
      EXPECT_EQ(from.Str(), c.from);
      EXPECT_EQ(to.Str(), c.to);
    }
  }
}

TEST(FormFieldsTest, IpRangeList) {
  static const struct {
    const char* name;
    const char* text;
    const char* result;
    bool error;
  } kCases[] = {
      {"two ranges", "10.0.0.1-10.0.0.5,192.168.1.1 -192.168.1.9",
       "10.0.0.1 - 10.0.0.5, 192.168.1.1 - 192.168.1.9", false},
      {"trailing comma", "10.0.0.1-10.0.0.5, ", "10.0.0.1 - 10.0.0.5", false},
      {"two commas", "10.0.0.1-10.0.0.5,,10.0.1.1-10.0.1.2",
       "10.0.0.1 - 10.0.0.5, 10.0.1.1 - 10.0.1.2", false},
      {"blank entry", "10.0.0.1-10.0.0.5, ,10.0.1.1-10.0.1.2", "", true},
      {"bad last", "10.0.0.1-10.0.0.5,10.0.1.1", "", true},
      {"empty", "", "", false},
      {"blanks only", "   ", "", false},
      {"whole range", " 0.0.0.0 - 255.255.255.255 ", "0.0.0.0 - 255.255.255.255", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString error;
    EXPECT_EQ(ValidateIpRangeList(c.text, error).Str(), c.result);
    EXPECT_EQ(error.Str(), c.error ? "Invalid IP range entered" : "");
  }
}

// The list as stored is the list the client filter reads: every address the store accepted
// as a range is admitted by it.
TEST(FormFieldsTest, StoredRangeListAdmitsItsAddresses) {
  TString error;
  const TString stored = ValidateIpRangeList("10.0.0.1-10.0.0.5,,192.168.1.1 -192.168.1.9,", error);
  ASSERT_TRUE(error.IsEmpty());
  EXPECT_TRUE(IsClientAdmitted("10.0.0.3", stored.View()));
  EXPECT_TRUE(IsClientAdmitted("192.168.1.9", stored.View()));
  EXPECT_FALSE(IsClientAdmitted("10.0.0.6", stored.View()));
}

TEST(FormFieldsTest, DateText) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {
      {"2024-02-29", true},   {"2023-02-29", false}, {"2024-2-29", false},  {"2024/02/29", false},
      {" 2024-02-29 ", true}, {"2024-13-01", false}, {"2000-02-29", true},  {"1900-02-29", false},
      {"2024-00-10", false},  {"2024-01-00", false}, {"2024-01-3a", false}, {"+024-01-01", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidDateText(c.text), c.valid);
  }
}

TEST(FormFieldsTest, TimeText) {
  static const struct {
    const char* text;
    bool valid;
  } kCases[] = {{"23:59", true},  {"00:00", true},     {"24:00", false}, {"9:30", false},
                {"09:3a", false}, {"09:30:00", false}, {"12:60", false}, {" 09:30 ", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidTimeText(c.text), c.valid);
  }
}

TEST(FormFieldsTest, TimeOfDay) {
  static const struct {
    const char* text;
    bool result;
    int hour, minute, second;  // what the outputs hold afterwards (preset 99, 98, 97)
  } kCases[] = {
      {"08:15", true, 8, 15, 0},      {"08:15:30", true, 8, 15, 30}, {"8:15", false, 99, 98, 97},
      {"25:00", false, 25, 0, 0},     {"ab:15", false, 99, 98, 97},  {"08:1x", false, 8, 98, 97},
      {"08:15:3x", false, 8, 15, 97}, {"08:15xx", false, 8, 98, 97}, {"08:99", false, 8, 99, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    int hour = 99, minute = 98, second = 97;
    EXPECT_EQ(ParseTimeOfDay(c.text, hour, minute, second), c.result);
    EXPECT_EQ(hour, c.hour);
    EXPECT_EQ(minute, c.minute);
    EXPECT_EQ(second, c.second);
  }
  // A rest without ':' at its third place stores nothing more: the caller's values count.
  int hour = 0, minute = 5, second = 6;
  EXPECT_TRUE(ParseTimeOfDay("07:1234", hour, minute, second));
  EXPECT_EQ(hour, 7);
  EXPECT_EQ(minute, 5);
  EXPECT_EQ(second, 6);
}

TEST(FormFieldsTest, DateTime) {
  static const struct {
    const char* name;
    std::optional<std::string_view> date, time;
    const char* value;
  } kCases[] = {
      {"date and time", "2024-03-10", "12:30", "2024-03-10 12:30:00"},
      {"minutes of letters keep the hour", "2024-03-10", "12:xx", "2024-03-10 12:00:00"},
      {"empty time is midnight", "2024-03-10", "", "2024-03-10 00:00:00"},
      {"date of nine characters", "2024-3-10", "12:30", "invalid"},
      {"time without a date", std::nullopt, "07:45", "1899-12-30 07:45:00"},
      {"neither", std::nullopt, std::nullopt, "invalid"},
      {"date without a time", "2024-03-10", std::nullopt, "2024-03-10 00:00:00"},
      {"month 1x reads 1", "2024-1x-10", "", "2024-01-10 00:00:00"},
      {"month 13", "2024-13-10", "", "invalid"},
      {"hour 25", "2024-03-10", "25:00", "invalid"},
      {"seconds", "2024-03-10", "01:02:03", "2024-03-10 01:02:03"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDateTime(c.date, c.time).Format().Str(), c.value);
  }
}

TEST(FormFieldsTest, DateTimeComparisons) {
  const TFieldText none;
  EXPECT_FALSE(IsDateTimeBefore(none, "10:00", none, "10:00"));
  EXPECT_TRUE(IsDateTimeNotAfter(none, "10:00", none, "10:00"));
  EXPECT_TRUE(IsDateTimeBefore(none, "09:59", none, "10:00"));
  EXPECT_FALSE(IsDateTimeNotAfter(none, "10:01", none, "10:00"));
  EXPECT_TRUE(IsDateTimeBefore("2024-01-01", "23:59", "2024-01-02", "00:00"));
  EXPECT_FALSE(IsDateTimeBefore("2024-02-30", "", "2024-03-02", ""));
  EXPECT_FALSE(IsDateTimeNotAfter("2024-02-30", "", "2024-03-02", ""));
  EXPECT_FALSE(IsDateTimeNotAfter("2024-01-01", "", "2023-02-29", ""));
}

// "Now" is the manager's clock read through TTime, in a pinned zone: 2024-03-10 14:00:00 local.
class FormFieldsNowTest : public ::testing::Test {
 protected:
  FormFieldsNowTest() : m_zone("Europe/Stockholm") {
    TTime time;
    EXPECT_TRUE(time.SetDateTime(2024, 3, 10, 14, 0, 0));
    m_clock.Set(static_cast<std::time_t>(time.GetValue()));
  }
  TCalendarDateTime Now() const {
    return TCalendarDateTime::FromTime(
        TTime(static_cast<int64_t>(std::chrono::system_clock::to_time_t(m_clock.SystemNow()))));
  }
  TTimeZoneGuard m_zone;
  TFakeClock m_clock;
};

TEST_F(FormFieldsNowTest, NowIsTheLocalTime) {
  EXPECT_EQ(Now().Format().Str(), "2024-03-10 14:00:00");
}

TEST_F(FormFieldsNowTest, DateTimeNotPast) {
  static const struct {
    const char* date;
    const char* time;
    bool notPast;
  } kCases[] = {
      {"2024-03-10", "14:00", true}, {"2024-03-10", "13:59", false}, {"2024-03-10", "", false},
      {"2024-03-11", "", true},      {"not a date", "10:00", true},  {"2024-02-30", "10:00", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    EXPECT_EQ(IsDateTimeNotPast(c.date, c.time, Now()), c.notPast);
  }
}

TEST_F(FormFieldsNowTest, DateNotPastUntilTheDayIsOver) {
  EXPECT_TRUE(IsDateNotPast("2024-03-10", Now()));
  EXPECT_FALSE(IsDateNotPast("2024-03-09", Now()));
  EXPECT_TRUE(IsDateNotPast("no date", Now()));
  m_clock.Advance(10 * 3600 - 1);  // 23:59:59 of today
  EXPECT_TRUE(IsDateNotPast("2024-03-10", Now()));
  m_clock.Advance(1);  // the next day
  EXPECT_FALSE(IsDateNotPast("2024-03-10", Now()));
  EXPECT_TRUE(IsEndDateNotPast("2020-01-01", "00:00", "2024-03-11", Now()));
  EXPECT_FALSE(IsEndDateNotPast("2030-01-01", "00:00", "2024-03-10", Now()));
}

TEST_F(FormFieldsNowTest, PeriodEndNotPast) {
  // A start one hour ago.
  EXPECT_TRUE(IsPeriodEndNotPast("2024-03-10", "13:00", "", 2, 0, false, Now()));
  EXPECT_FALSE(IsPeriodEndNotPast("2024-03-10", "13:00", "", 0, 30, false, Now()));
  EXPECT_TRUE(IsPeriodEndNotPast("2024-03-10", "13:00", "", 0, 60, false, Now()));
  EXPECT_FALSE(IsPeriodEndNotPast("bad", "13:00", "2030-01-01", 200, 0, false, Now()));
  // An empty start time is midnight.
  EXPECT_TRUE(IsPeriodEndNotPast("2024-03-10", "", "", 14, 0, false, Now()));
  EXPECT_FALSE(IsPeriodEndNotPast("2024-03-10", "", "", 13, 59, false, Now()));
  // With the flag the stop date decides.
  EXPECT_TRUE(IsPeriodEndNotPast("2024-03-01", "00:00", "2024-03-10", 0, 0, true, Now()));
  EXPECT_FALSE(IsPeriodEndNotPast("2024-03-10", "13:00", "2024-03-09", 5, 0, true, Now()));
}

// The one HTML escape of every template value: the markup characters, the ampersand and the
// apostrophe become entities, so an escaped text escapes again visibly (values are escaped
// once, as they enter a template variable, never before).
TEST(FormFieldsTest, HtmlEscape) {
  static const struct {
    const char* text;
    const char* escaped;
  } kCases[] = {
      {"a<b>", "a&lt;b&gt;"}, {"say \"hi\"", "say &quot;hi&quot;"},
      {"R&D", "R&amp;D"},     {"it's", "it&#39;s"},
      {"&lt;", "&amp;lt;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscape(c.text).Str(), c.escaped);
  }
}

TEST(TCalendarDateTimeTest, Fields) {
  static const struct {
    int year, month, day, hour, minute, second;
    const char* value;
    int64_t days;
  } kCases[] = {
      {1899, 12, 30, 0, 0, 0, "1899-12-30 00:00:00", 0},
      {1970, 1, 1, 0, 0, 0, "1970-01-01 00:00:00", 25569},
      {2024, 2, 29, 23, 59, 59, "2024-02-29 23:59:59", 45351},
      {0, 1, 1, 0, 0, 0, "0000-01-01 00:00:00", -693959},
      {9999, 12, 31, 0, 0, 0, "9999-12-31 00:00:00", 2958465},
      {10000, 1, 1, 0, 0, 0, "invalid", 0},
      {-1, 1, 1, 0, 0, 0, "invalid", 0},
      {2023, 2, 29, 0, 0, 0, "invalid", 0},
      {2024, 4, 31, 0, 0, 0, "invalid", 0},
      {2024, 1, 1, 0, 0, 60, "invalid", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const TCalendarDateTime value =
        TCalendarDateTime::FromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(value.Format().Str(), c.value);
    EXPECT_EQ(value.GetDays(), c.days);
  }
}

TEST(TCalendarDateTimeTest, AddSeconds) {
  const TCalendarDateTime start = TCalendarDateTime::FromFields(2024, 2, 28, 23, 0, 0);
  EXPECT_EQ(start.AddSeconds(2 * 3600).Format().Str(), "2024-02-29 01:00:00");
  EXPECT_EQ(start.AddSeconds(-24 * 3600).Format().Str(), "2024-02-27 23:00:00");
  EXPECT_EQ(TCalendarDateTime::FromFields(1899, 12, 30, 0, 0, 0).AddSeconds(-1).Format().Str(),
            "1899-12-29 23:59:59");
  EXPECT_FALSE(TCalendarDateTime().AddSeconds(5).IsValid());
}

}  // namespace
}  // namespace ov
