// File-name helpers: the file-name part of a store path, the base name of a path that comes
// from outside (a request, a command line), and the checks that keep a name inside its folder.
// Plain functions without state; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/TString.h"

namespace ov {

// The part after the last "\" or, when there is none, after the last "/"; the whole path
// when it has neither.
TString GetFileName(std::string_view path);

// The part after the last "/" or "\", for a name that comes from outside and must name a
// file of one known folder; empty when that part is "." or "..". Whether an empty result is
// refused or read as no name is the caller's choice.
TString SafeBaseName(std::string_view path);

// A store path cut at "/" and "\": every segment followed by a separator is a directory,
// the last segment (which may be empty when the path ends in a separator) is the file name.
// Empty directory segments (leading or doubled separators) are skipped.
struct TWebPathParts {
  std::vector<std::string_view> directories;
  std::string_view fileName;
};
TWebPathParts SplitWebPath(std::string_view path);

// True when a decoded segment names something inside its directory: not empty, not "." or
// "..", and without a separator or a zero byte, so that a decoded request path can never
// name anything outside the store's tree, whatever later code does with the name.
bool IsSafeWebName(std::string_view name);

}  // namespace ov
