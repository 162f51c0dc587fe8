#include "web/TCalendarDateTime.h"

#include "foundation/CivilDays.h"
#include "foundation/TTime.h"

namespace ov {

namespace {

// 1899-12-30 lies this many days before 1970-01-01.
constexpr int64_t kEpochOffsetDays = 25569;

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
  const TCivilDate date = CivilFromDays(m_days - kEpochOffsetDays);
  return TString::Formatted("%04lld-%02d-%02d %02d:%02d:%02d",
                            static_cast<long long>(date.year), date.month, date.day,
                            m_seconds / 3600, m_seconds / 60 % 60, m_seconds % 60);
}

}  // namespace ov
