// The checks the settings and report pages make of posted form fields: e-mail and telephone
// texts, IP range lists, "YYYY-MM-DD" dates, "HH:MM" times and their comparisons with each
// other and with now. Digits-only and MAC checks are PageUtil's IsAllDigits and
// IsValidMacAddress, the dotted addresses and single ranges the client filter's
// (web/ClientFilter.h), which reads the list ValidateIpRangeList writes. Pure functions
// without state: any thread, any input. "Now" is passed in by the caller, read from the
// manager's clock.
#pragma once

#include <optional>
#include <string_view>

#include "foundation/TString.h"
#include "web/TCalendarDateTime.h"

namespace ov {

// A form text that may be absent altogether (no such field), as opposed to empty.
using TFieldText = std::optional<std::string_view>;

// False for null; else true when every character is a letter a-z or A-Z, a digit, '_', '.',
// '-' or '@', with '@' at most once (so the empty text and a text without '@' pass).
bool IsValidEmailAddress(const char* text);
// False for null; else true when every character is a digit, a blank or '-'.
bool IsValidPhoneNumber(const char* text);

// The list of ranges as stored: each comma-separated entry a valid range ("a - b", b not
// below a); empty entries are skipped, and the result joins the ranges as "%s - %s" with
// ", ". Any other entry: an empty result and "Invalid IP range entered" in `error`.
TString ValidateIpRangeList(std::string_view text, TString& error);

// The XML command port's message key: exactly 12 decimal digits.
bool IsXmlServerKey(std::string_view text);
// The XML command port's host list: comma-separated dotted IPv4 addresses, blanks allowed
// around each; written to `hosts` joined by "," without blanks. An empty (or blank) list is
// valid and admits every address; any other item fails.
bool NormalizeXmlServerHosts(std::string_view text, TString& hosts);
// True when the text holds CR, LF or NUL, which a value sent in a protocol line must not.
bool HasLineBreakOrNul(std::string_view text);
// The text with each CR LF made LF (a text area posts CR LF); a lone CR stays.
TString JoinCrLfToLf(std::string_view text);
// HTTP request parameters, one per line: every line (a run of LF is one break; a CR stays
// part of its line) holds "=" after a name of at least one character. Empty text passes.
bool AreValidHttpParameters(std::string_view text);

// A trimmed "YYYY-MM-DD" of digits that is a real date.
bool IsValidDateText(std::string_view text);
// A trimmed "HH:MM" of digits, hour 0-23 and minute 0-59.
bool IsValidTimeText(std::string_view text);
// Reads "HH:MM" or "HH:MM:SS" into the outputs as far as the text allows; true when the
// outputs then hold a valid time of day. Parts that do not parse keep what the caller put in
// (see the definition for the exact steps).
bool ParseTimeOfDay(std::string_view text, int& hour, int& minute, int& second);
// The date and time as one value: without a date the day is 1899-12-30, without a time the
// time is 00:00:00, and a time whose minutes or seconds do not read keeps what did. Invalid
// when neither is given, the date is not 10 characters with '-' at 4 and 7, or a field lies
// outside its range.
TCalendarDateTime ParseDateTime(TFieldText date, TFieldText time);

// True when both pairs parse valid and the first lies strictly before (not after) the second.
bool IsDateTimeBefore(TFieldText date1, TFieldText time1, TFieldText date2, TFieldText time2);
bool IsDateTimeNotAfter(TFieldText date1, TFieldText time1, TFieldText date2, TFieldText time2);
// True when the date and time are `now` or later, or do not parse valid.
bool IsDateTimeNotPast(std::string_view date, std::string_view time, const TCalendarDateTime& now);
// True until the end (23:59:59) of the date has passed, or when it is no date.
bool IsDateNotPast(std::string_view date, const TCalendarDateTime& now);
// That of IsDateNotPast(stopDate): a period is not past while its last day lasts.
bool IsEndDateNotPast(std::string_view startDate, std::string_view startTime,
                      std::string_view stopDate, const TCalendarDateTime& now);
// With `useStopDate` that of IsDateNotPast(stopDate); else true while the start (an empty
// time: midnight) plus the duration has not passed; false for a start that does not parse.
bool IsPeriodEndNotPast(std::string_view startDate, std::string_view startTime,
                        std::string_view stopDate, int hours, int minutes, bool useStopDate,
                        const TCalendarDateTime& now);

}  // namespace ov
