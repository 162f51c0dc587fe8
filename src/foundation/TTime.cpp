#include "foundation/TTime.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "foundation/CivilDays.h"
#include "foundation/DecimalDigits.h"

namespace ov {

namespace {

struct Date {
  int year;   // full year
  int month;  // 1-12
  int day;    // 1-31
};

Date DateOfDays(std::int64_t days) {
  const TCivilDate date = CivilFromDays(days);
  return {static_cast<int>(date.year), date.month, date.day};
}

Date AddDays(const Date& date, std::int64_t days) {
  return DateOfDays(DaysFromCivil(date.year, date.month, date.day) + days);
}

// 0 = Sunday.
int DayOfWeek(const Date& date) {
  const std::int64_t days = DaysFromCivil(date.year, date.month, date.day);
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

std::tm Local(std::int64_t value) {
  const std::time_t t = static_cast<std::time_t>(value);
  std::tm fields{};
  if (::localtime_r(&t, &fields) == nullptr) std::memset(&fields, 0, sizeof fields);
  return fields;
}

TString Strftime(const char* format, const std::tm& fields) {
  char buffer[256];
  const size_t length = std::strftime(buffer, sizeof buffer, format, &fields);
  return TString(std::string_view(buffer, length));
}

TTime At(const Date& date, int hour, int minute, int second) {
  TTime time(0);
  time.SetDateTime(date.year, date.month, date.day, hour, minute, second);
  return time;
}

}  // namespace

TTime::TTime() : m_value(static_cast<std::int64_t>(std::time(nullptr))) {}

int TTime::GetSecond() const { return Local(m_value).tm_sec; }
int TTime::GetMinute() const { return Local(m_value).tm_min; }
int TTime::GetHour() const { return Local(m_value).tm_hour; }
int TTime::GetDay() const { return Local(m_value).tm_mday; }
int TTime::GetDayOfWeek() const { return Local(m_value).tm_wday; }
int TTime::GetMonth() const { return Local(m_value).tm_mon; }
int TTime::GetYear() const { return Local(m_value).tm_year; }

bool TTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  const std::time_t value = std::mktime(&fields);
  // -1 is also 1969-12-31 23:59:59 UTC, a time this system never stores.
  if (value == static_cast<std::time_t>(-1)) return false;
  m_value = static_cast<std::int64_t>(value);
  return true;
}

std::int64_t TTime::GetLocalDayNumber() const {
  const std::tm fields = Local(m_value);
  return DaysFromCivil(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
}

int TTime::GetLocalSecondOfDay() const {
  const std::tm fields = Local(m_value);
  return fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

TTime TTime::FromLocalDay(std::int64_t dayNumber, int hour, int minute, int second) {
  return At(DateOfDays(dayNumber), hour, minute, second);
}

double TTime::ToOleDateTime() const {
  const std::tm fields = Local(m_value);
  const std::int64_t days =
      DaysFromCivil(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday) -
      DaysFromCivil(1899, 12, 30);
  const double fraction = (fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec) / 86400.0;
  return static_cast<double>(days) + fraction;
}

TString TTime::FormatDate() const { return Strftime("%a, %d %b %Y", Local(m_value)); }

TString TTime::FormatDateRange(const TTime& other) const {
  return Strftime("%a, %d %b %Y - ", Local(m_value)) +
         Strftime("%a, %d %b %Y", Local(other.m_value));
}

TString TTime::FormatMonthRange(const TTime& other) const { return FormatDateRange(other); }

TString TTime::FormatTime() const {
  const std::tm f = Local(m_value);
  return TString::Formatted("%.2d:%.2d:%.2d", f.tm_hour, f.tm_min, f.tm_sec);
}

TString TTime::FormatIsoDate() const {
  const std::tm f = Local(m_value);
  return TString::Formatted("%d-%.2d-%.2d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
}

TString TTime::FormatIsoDateTime() const {
  const std::tm f = Local(m_value);
  return TString::Formatted("%d-%.2d-%.2d %.2d:%.2d:%.2d", f.tm_year + 1900, f.tm_mon + 1,
                            f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
}

void FormatDuration(std::uint32_t seconds, TString* out, bool brief) {
  const unsigned days = seconds / 86400;
  const unsigned hours = seconds / 3600 % 24;
  const unsigned minutes = seconds / 60 % 60;
  const unsigned secs = seconds % 60;
  // Written part by part without a format, into the room `out` has: an agent list asks for
  // one per agent.
  out->Rewrite([&](std::string& text) {
    const auto part = [&text](unsigned value, char unit) {
      if (!text.empty()) text += ' ';
      char digits[kDecimalRoom];
      text.append(digits, static_cast<size_t>(WriteDecimal(digits, value) - digits));
      text += unit;
    };
    if (seconds >= 86400) part(days, 'd');
    part(hours, 'h');
    if (seconds < 86400 || !brief) part(minutes, 'm');
    if (seconds < 86400 && !brief) part(secs, 's');
    return false;
  });
}

TString FormatDuration(std::uint32_t seconds, bool brief) {
  TString out;
  FormatDuration(seconds, &out, brief);
  return out;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

bool ParseDate(const char* text, TTime* out) {
  if (text == nullptr) return false;
  TString trimmed(text);
  trimmed.Trim();
  const std::string_view s = trimmed.View();
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int numbers[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < lengths[i]; ++k) {
      const char c = s[static_cast<size_t>(starts[i] + k)];
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      numbers[i] = numbers[i] * 10 + (c - '0');
    }
  }
  const int year = numbers[0], month = numbers[1], day = numbers[2];
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  TTime time(0);
  if (!time.SetDateTime(year, month, day, 0, 0, 0)) return false;
  *out = time;
  return true;
}

bool GetPeriodRange(int type, const TTime& reference, TTime* start, TTime* end,
                    std::uint32_t* daysInMonth, const char* from, const char* to) {
  const std::tm local = Local(reference.GetValue());
  const Date today = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  // Days back to Monday: 0 on a Monday .. 6 on a Sunday.
  const int backToMonday = (DayOfWeek(today) + 6) % 7;
  Date first = today;
  Date last = today;
  switch (type) {
    case kPeriodUserDefined: {
      TTime fromTime(0);
      TTime toTime(0);
      if (!ParseDate(from, &fromTime) || !ParseDate(to, &toTime)) return false;
      const std::tm f = Local(fromTime.GetValue());
      const std::tm t = Local(toTime.GetValue());
      first = {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday};
      last = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
      break;
    }
    case kPeriodLastDay:
      first = last = AddDays(today, -1);
      break;
    case kPeriodLastWeek:
      first = AddDays(today, -backToMonday - 7);
      last = AddDays(first, 6);
      break;
    case kPeriodLastMonth:
    case kPeriodCurrentMonth: {
      int year = today.year;
      int month = today.month;
      if (type == kPeriodLastMonth && --month == 0) {
        month = 12;
        --year;
      }
      first = {year, month, 1};
      last = {year, month, DaysInMonth(year, month)};
      if (daysInMonth != nullptr) *daysInMonth = static_cast<std::uint32_t>(last.day);
      break;
    }
    case kPeriodCurrentDay:
      break;
    case kPeriodCurrentWeek:
      first = AddDays(today, -backToMonday);
      last = AddDays(first, 6);
      break;
    case kPeriodOffsetFromCreation: {
      long days = from != nullptr ? std::strtol(from, nullptr, 10) : 1;
      // Fewer than one day would put the start after the end.
      if (days < 1) days = 1;
      if (days > 100000) days = 100000;
      first = AddDays(today, -(days - 1));
      break;
    }
    default:
      return false;
  }
  *start = At(first, 0, 0, 0);
  *end = At(last, 23, 59, 59);
  return true;
}

}  // namespace ov
