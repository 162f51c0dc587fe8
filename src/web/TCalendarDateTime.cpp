#include "web/TCalendarDateTime.h"

#include "foundation/TTime.h"

namespace ov {

namespace {

// 1899-12-30 lies this many days before 1970-01-01.
constexpr int64_t kEpochOffsetDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

TCalendarDateTime TCalendarDateTime::FromFields(int year, int month, int day, int hour, int minute,
                                                int second) {
  TCalendarDateTime value;
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return value;
  }
  value.m_days = DaysFromCivil(year, month, day) + kEpochOffsetDays;
  value.m_seconds = hour * 3600 + minute * 60 + second;
  value.m_valid = true;
  return value;
}

TCalendarDateTime TCalendarDateTime::FromTime(const TTime& time) {
  TCalendarDateTime value;
  value.m_days = time.GetLocalDayNumber() + kEpochOffsetDays;
  value.m_seconds = time.GetLocalSecondOfDay();
  value.m_valid = true;
  return value;
}

TCalendarDateTime TCalendarDateTime::AddSeconds(int64_t seconds) const {
  if (!m_valid) return *this;
  TCalendarDateTime value = *this;
  const int64_t total = Total() + seconds;
  value.m_days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  value.m_seconds = static_cast<int>(total - value.m_days * 86400);
  return value;
}

TString TCalendarDateTime::Format() const {
  if (!m_valid) return TString("invalid");
  int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(m_days - kEpochOffsetDays, year, month, day);
  return TString::Formatted("%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(year), month,
                            day, m_seconds / 3600, m_seconds / 60 % 60, m_seconds % 60);
}

}  // namespace ov
