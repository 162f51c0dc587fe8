#include "web/FormFields.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "web/ClientFilter.h"

namespace ov {

namespace {

constexpr const char* kInvalidRange = "Invalid IP range entered";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The standard decimal conversion: blanks and a sign skipped, reading stops at the first
// non-digit, 0 without a digit; a value beyond an int is clamped as strtol clamps a long.
int ReadFieldInteger(std::string_view text) {
  const std::string copy(text);
  errno = 0;
  const long value = std::strtol(copy.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

bool IsValidEmailAddress(const char* text) {
  if (text == nullptr) return false;
  int at = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '@') {
      if (++at > 1) return false;
    } else if (!letter && !IsDigit(c) && c != '_' && c != '.' && c != '-') {
      return false;
    }
  }
  return true;
}

bool IsValidPhoneNumber(const char* text) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p) && *p != ' ' && *p != '-') return false;
  }
  return true;
}

TString ValidateIpRangeList(std::string_view text, TString& error) {
  std::string_view rest = Trim(text);
  TString result;
  bool first = true;
  const auto append = [&](std::string_view entry) {
    TString from;
    TString to;
    if (!ParseIpRange(entry, from, to)) return false;
    if (!first) result += ", ";
    result += TString::Formatted("%s - %s", from.CStr(), to.CStr());
    first = false;
    return true;
  };
  for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
    const std::string_view entry = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    if (entry.empty()) continue;
    if (!append(entry)) {
      error = kInvalidRange;
      return TString();
    }
  }
  rest = Trim(rest);
  if (!rest.empty() && !append(rest)) {
    error = kInvalidRange;
    return TString();
  }
  return result;
}

bool IsXmlServerKey(std::string_view text) {
  constexpr size_t kKeyLength = 12;
  if (text.size() != kKeyLength) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool NormalizeXmlServerHosts(std::string_view text, TString& hosts) {
  TString result;
  std::string_view rest = Trim(text);
  if (rest.empty()) {
    hosts = result;
    return true;
  }
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    uint32_t address = 0;
    if (!ParseDottedQuad(item, address)) return false;
    if (!result.IsEmpty()) result += ",";
    result += TString(std::string(item));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  hosts = result;
  return true;
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

TString JoinCrLfToLf(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return TString(std::move(result));
}

bool AreValidHttpParameters(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty()) {
      const size_t equals = line.find('=');
      if (equals == std::string_view::npos || equals == 0) return false;
    }
    start = end + 1;
  }
  return true;
}

bool IsValidDateText(std::string_view text) {
  text = Trim(text);
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string_view year = text.substr(0, 4);
  const std::string_view month = text.substr(5, 2);
  const std::string_view day = text.substr(8, 2);
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return false;
  return TCalendarDateTime::FromFields(ReadFieldInteger(year), ReadFieldInteger(month), ReadFieldInteger(day), 0,
                                       0, 0)
      .IsValid();
}

bool IsValidTimeText(std::string_view text) {
  text = Trim(text);
  if (text.size() != 5 || text[2] != ':') return false;
  const std::string_view hour = text.substr(0, 2);
  const std::string_view minute = text.substr(3, 2);
  if (!AllDigits(hour) || !AllDigits(minute)) return false;
  return ReadFieldInteger(hour) <= 23 && ReadFieldInteger(minute) <= 59;
}

bool ParseTimeOfDay(std::string_view text, int& hour, int& minute, int& second) {
  text = Trim(text);
  if (text.size() < 5 || text[2] != ':') return false;
  if (!AllDigits(text.substr(0, 2))) return false;
  hour = ReadFieldInteger(text.substr(0, 2));
  const std::string_view rest = text.substr(3);
  if (rest.size() < 4) {
    if (!AllDigits(rest)) return false;
    minute = ReadFieldInteger(rest);
    second = 0;
  } else if (rest[2] == ':') {
    if (!AllDigits(rest.substr(0, 2))) return false;
    minute = ReadFieldInteger(rest.substr(0, 2));
    const std::string_view seconds = rest.substr(3);
    if (!AllDigits(seconds)) return false;
    second = ReadFieldInteger(seconds);
  }
  // A rest of four or more characters without ':' at 2 stores neither minute nor second: the
  // caller's values are judged as they stand.
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

TCalendarDateTime ParseDateTime(TFieldText date, TFieldText time) {
  if (!date && !time) return TCalendarDateTime();
  // Without a date the day is the calendar's day zero.
  int year = 1899;
  int month = 12;
  int day = 30;
  if (date) {
    const std::string_view text = Trim(*date);
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return TCalendarDateTime();
    year = ReadFieldInteger(text.substr(0, 4));
    month = ReadFieldInteger(text.substr(5, 2));
    day = ReadFieldInteger(text.substr(8, 2));
  }
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The result does not count: whatever was read is used, the rest stays 0.
  if (time) ParseTimeOfDay(*time, hour, minute, second);
  return TCalendarDateTime::FromFields(year, month, day, hour, minute, second);
}

bool IsDateTimeBefore(TFieldText date1, TFieldText time1, TFieldText date2, TFieldText time2) {
  const TCalendarDateTime first = ParseDateTime(date1, time1);
  const TCalendarDateTime second = ParseDateTime(date2, time2);
  return first.IsValid() && second.IsValid() && first < second;
}

bool IsDateTimeNotAfter(TFieldText date1, TFieldText time1, TFieldText date2, TFieldText time2) {
  const TCalendarDateTime first = ParseDateTime(date1, time1);
  const TCalendarDateTime second = ParseDateTime(date2, time2);
  return first.IsValid() && second.IsValid() && first <= second;
}

bool IsDateTimeNotPast(std::string_view date, std::string_view time, const TCalendarDateTime& now) {
  const TCalendarDateTime value = ParseDateTime(date, time);
  if (!value.IsValid()) return true;
  return !(value < now);
}

bool IsDateNotPast(std::string_view date, const TCalendarDateTime& now) {
  const TCalendarDateTime value = ParseDateTime(date, std::nullopt);
  if (!value.IsValid()) return true;
  return !(value.AddSeconds(86400 - 1) < now);
}

bool IsEndDateNotPast(std::string_view, std::string_view, std::string_view stopDate,
                      const TCalendarDateTime& now) {
  return IsDateNotPast(stopDate, now);
}

bool IsPeriodEndNotPast(std::string_view startDate, std::string_view startTime,
                        std::string_view stopDate, int hours, int minutes, bool useStopDate,
                        const TCalendarDateTime& now) {
  if (useStopDate) return IsDateNotPast(stopDate, now);
  const TCalendarDateTime start =
      ParseDateTime(startDate, startTime.empty() ? TFieldText() : TFieldText(startTime));
  if (!start.IsValid()) return false;
  const TCalendarDateTime end = start.AddSeconds(int64_t{hours} * 3600 + int64_t{minutes} * 60);
  return !(end < now);
}

}  // namespace ov
