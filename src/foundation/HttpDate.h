// The parser of HTTP dates, for conditional requests (If-Modified-Since). Stateless and
// thread-safe; every input may be hostile.
#pragma once

#include <ctime>
#include <optional>

#include "foundation/TString.h"

namespace ov {

// Seconds since 1970 (UTC) of an HTTP date in the form "Sun, 06 Nov 1994 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994"; nothing for any other text (the dash form of RFC 850 included).
// A two-digit year that would lie more than 50 years after now is taken from the previous
// century (RFC 7231).
std::optional<std::time_t> ParseHttpDate(const TString& text);
std::optional<std::time_t> ParseHttpDate(const TString& text, std::time_t now);

}  // namespace ov
