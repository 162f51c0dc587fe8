#include "foundation/CaughtException.h"

#include <cstdio>
#include <exception>

#include "foundation/ErrorText.h"

namespace ov {

TString DescribeCaughtException(const char* where) {
  TString what = "unknown exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = ReplaceLineBreaks(TString(e.what()));
    } catch (...) {
    }
  }
  return TString::Formatted("Exception caught in %s: %s", where != nullptr ? where : "",
                            what.CStr());
}

void LogCaughtException(const char* where,
                        const std::function<void(const TString&)>& log) noexcept {
  try {
    const TString line = DescribeCaughtException(where);
    if (log) {
      log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.CStr());
    }
  } catch (...) {
    // Nothing is left to report to.
  }
}

}  // namespace ov
