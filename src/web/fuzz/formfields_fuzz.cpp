// Fuzzes the settings forms' field checks with any posted text: IP range lists, the XML
// port's host list and key, dates, times and their comparisons. Nothing may crash, and what
// the checks accept must hold: a stored range list or host list validates again to itself,
// and an accepted date or time parses valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/FormFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Two fields from one input: split at the first newline.
  const size_t cut = text.find('\n');
  const std::string_view first(text.data(), cut == std::string::npos ? text.size() : cut);
  const std::string_view second =
      cut == std::string::npos ? std::string_view() : std::string_view(text).substr(cut + 1);

  ov::TString error;
  const ov::TString stored = ov::ValidateIpRangeList(text, error);
  if (error.IsEmpty()) {
    ov::TString againError;
    if (!(ov::ValidateIpRangeList(stored.View(), againError) == stored)) std::abort();
    if (!againError.IsEmpty()) std::abort();
  } else if (!stored.IsEmpty()) {
    std::abort();
  }

  if (ov::IsValidDateText(first) && !ov::ParseDateTime(first, std::nullopt).IsValid()) {
    std::abort();
  }
  if (ov::IsValidTimeText(first) && !ov::ParseDateTime(std::nullopt, first).IsValid()) {
    std::abort();
  }
  int hour = 0, minute = 0, seconds = 0;
  ov::ParseTimeOfDay(text, hour, minute, seconds);
  const ov::TCalendarDateTime now = ov::TCalendarDateTime::FromFields(2024, 3, 10, 14, 0, 0);
  ov::IsDateTimeBefore(first, second, second, first);
  ov::IsDateTimeNotAfter(first, first, second, second);
  ov::IsDateTimeNotPast(first, second, now);
  ov::IsDateNotPast(first, now);
  ov::IsPeriodEndNotPast(first, second, second, static_cast<int>(size) - 100,
                         static_cast<int>(size), size % 2 == 0, now);
  // The XML port's host list: an accepted list normalises to itself.
  ov::TString hosts;
  if (ov::NormalizeXmlServerHosts(text, hosts)) {
    ov::TString again;
    if (!ov::NormalizeXmlServerHosts(hosts.View(), again) || !(again == hosts)) std::abort();
  }
  ov::IsXmlServerKey(text);
  ov::HasLineBreakOrNul(text);
  // HTTP parameters: exactly the CR of each CR LF goes.
  const ov::TString joined = ov::JoinCrLfToLf(text);
  size_t crLf = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++crLf;
  }
  if (joined.View().size() != text.size() - crLf) std::abort();
  ov::AreValidHttpParameters(joined.View());
  ov::IsValidEmailAddress(text.c_str());
  ov::IsValidPhoneNumber(text.c_str());
  return 0;
}
