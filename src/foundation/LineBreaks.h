// Whether a text holds CR, LF or NUL: such a value would end or split a protocol's command
// line (a user name sent in "USER %s\r\n"), so the forms and the probes refuse it.
// Thread-safe (pure function).
#pragma once

#include <string_view>

namespace ov {

inline bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace ov
