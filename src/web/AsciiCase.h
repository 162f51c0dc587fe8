// Case rules for names in the web framework (template variables, store paths, sort keys):
// ASCII letters fold, every other byte compares exactly, whatever the process locale is.
#pragma once

#include <string>
#include <string_view>

namespace ov {

inline char AsciiToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char AsciiToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

// A lower-cased copy, for keys that are compared or ordered ignoring case.
inline std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = AsciiToLower(c);
  return folded;
}

}  // namespace ov
