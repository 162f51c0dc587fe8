#include "foundation/HttpDate.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "foundation/AsciiCase.h"

namespace ov {

namespace {

bool IsBlank(char c) { return c == ' '; }

// Reads up to (not including) the first of the stop characters; pos moves onto that stop
// character (or the end).
std::string_view ReadUntil(std::string_view text, size_t& pos, std::string_view stops) {
  const size_t start = pos;
  while (pos < text.size() && stops.find(text[pos]) == std::string_view::npos) ++pos;
  return text.substr(start, pos - start);
}

void SkipOne(std::string_view text, size_t& pos) {
  if (pos < text.size()) ++pos;
}

void SkipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

// "hh:mm:ss" up to the next blank.
void ReadTime(std::string_view text, size_t& pos, std::string_view& hour, std::string_view& minute,
              std::string_view& second) {
  hour = ReadUntil(text, pos, ":");
  SkipOne(text, pos);
  minute = ReadUntil(text, pos, ":");
  SkipOne(text, pos);
  second = ReadUntil(text, pos, " ");
}

// A decimal field of 1 to maxDigits digits.
std::optional<int> Number(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> Month(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (text.empty()) return std::nullopt;
  const std::string lowered = FoldCase(text);
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i].find(lowered) != std::string_view::npos) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// A four-digit year as it stands; one or two digits by RFC 7231: the year with those last
// digits that lies no more than 50 years after now.
std::optional<int> Year(std::string_view text, std::time_t now) {
  if (text.size() == 4) return Number(text, 4);
  if (text.size() > 2) return std::nullopt;
  const std::optional<int> twoDigits = Number(text, 2);
  if (!twoDigits) return std::nullopt;
  std::tm nowTm{};
  gmtime_r(&now, &nowTm);
  const int thisYear = nowTm.tm_year + 1900;
  int year = thisYear / 100 * 100 + *twoDigits;
  if (year > thisYear + 50) year -= 100;
  return year;
}

}  // namespace

std::optional<std::time_t> ParseHttpDate(const TString& text) {
  return ParseHttpDate(text, std::time(nullptr));
}

std::optional<std::time_t> ParseHttpDate(const TString& text, std::time_t now) {
  const std::string_view s = text.View();
  size_t pos = 0;
  ReadUntil(s, pos, ", ");  // the weekday, ignored
  SkipOne(s, pos);
  SkipBlanks(s, pos);
  const std::string_view first = ReadUntil(s, pos, "- ");
  SkipOne(s, pos);
  if (first.empty()) return std::nullopt;

  std::string_view day, month, year, hour, minute, second;
  if (std::isdigit(static_cast<unsigned char>(first[0]))) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"; the zone is not read, the time is always UTC.
    day = first;
    SkipBlanks(s, pos);
    month = ReadUntil(s, pos, " ");
    SkipBlanks(s, pos);
    year = ReadUntil(s, pos, " ");
    SkipBlanks(s, pos);
    ReadTime(s, pos, hour, minute, second);
  } else {
    // "Sun Nov  6 08:49:37 1994"
    month = first;
    SkipBlanks(s, pos);
    day = ReadUntil(s, pos, " ");
    SkipBlanks(s, pos);
    ReadTime(s, pos, hour, minute, second);
    SkipBlanks(s, pos);
    year = s.substr(pos);
    while (!year.empty() && std::isspace(static_cast<unsigned char>(year.back()))) {
      year.remove_suffix(1);
    }
  }

  const std::optional<int> m = Month(month);
  const std::optional<int> y = Year(year, now);
  const std::optional<int> d = Number(day, 2);
  const std::optional<int> h = Number(hour, 2);
  const std::optional<int> mi = Number(minute, 2);
  const std::optional<int> se = Number(second, 2);
  if (!m || !y || !d || !h || !mi || !se) return std::nullopt;
  if (*d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;

  std::tm tm{};
  tm.tm_year = *y - 1900;
  tm.tm_mon = *m - 1;
  tm.tm_mday = *d;
  tm.tm_hour = *h;
  tm.tm_min = *mi;
  tm.tm_sec = *se;
  const std::time_t value = timegm(&tm);
  // timegm normalises "Feb 30" into March; such a day does not exist.
  if (tm.tm_mday != *d || tm.tm_mon != *m - 1) return std::nullopt;
  return value;
}

}  // namespace ov
