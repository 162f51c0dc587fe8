// TCalendarDateTime: a calendar date and time of day as the settings forms compare them -
// whole civil days since 1899-12-30, the second of that day, and whether the fields it was
// made from formed a real date (year 0 to 9999, Gregorian leap years). No time zone of its
// own: it holds local fields as they were given. A plain value; any thread.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TTime;

class TCalendarDateTime {
 public:
  // Invalid.
  TCalendarDateTime() = default;

  // Valid only for year 0-9999, month 1-12, day 1 to the month's length, hour 0-23, minute
  // and second 0-59; anything else gives an invalid value.
  static TCalendarDateTime FromFields(int year, int month, int day, int hour, int minute,
                                      int second);
  // The local date and time of `time`, to the second.
  static TCalendarDateTime FromTime(const TTime& time);

  bool IsValid() const { return m_valid; }
  // Days since 1899-12-30 and the second of the day (0 for an invalid value).
  int64_t GetDays() const { return m_days; }
  int GetSecondOfDay() const { return m_seconds; }
  // The value moved by `seconds` (either sign); an invalid value stays invalid.
  TCalendarDateTime AddSeconds(int64_t seconds) const;
  // "YYYY-MM-DD HH:MM:SS"; "invalid" for an invalid value.
  TString Format() const;

  // Instants compared; REQUIRES: both valid.
  bool operator<(const TCalendarDateTime& other) const { return Total() < other.Total(); }
  bool operator<=(const TCalendarDateTime& other) const { return Total() <= other.Total(); }
  bool operator==(const TCalendarDateTime& other) const {
    return m_valid == other.m_valid && Total() == other.Total();
  }

 private:
  int64_t Total() const { return m_days * 86400 + m_seconds; }

  int64_t m_days = 0;
  int m_seconds = 0;
  bool m_valid = false;
};

}  // namespace ov
