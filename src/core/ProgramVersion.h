// The program's version: what the start message names, what the version check compares with
// the published one, and what the data extraction interface answers.
#pragma once

namespace ov {

inline constexpr const char* kProgramVersion = "2.1";

}  // namespace ov
