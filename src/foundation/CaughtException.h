// The one report of an exception that a catch-all handler swallows before it carries on: a
// line that names where it was caught and what was caught, handed to the caller's log, so no
// failure passes unseen. Call only inside a catch block. Stateless and thread-safe.
#pragma once

#include <functional>

#include "foundation/TString.h"

namespace ov {

// "Exception caught in <where>: <what>", what being the text of the exception in flight
// (what() of a std::exception, line breaks replaced by blanks) or "unknown exception".
TString DescribeCaughtException(const char* where);

// Logs DescribeCaughtException(where) through `log`, or to standard error when `log` is empty.
// A log that throws in turn is ignored: the handler must carry on as it does without one.
void LogCaughtException(const char* where, const std::function<void(const TString&)>& log) noexcept;

}  // namespace ov
