// Case rules for names and protocol words (template variables, store paths, sort keys, command
// fields, server replies): ASCII letters fold, every other byte compares exactly, whatever the
// process locale is. Pure functions; thread-safe.
#pragma once

#include <algorithm>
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

// The position of the first occurrence of pattern in text ignoring case; npos when there is
// none, 0 for an empty pattern.
inline size_t FindIgnoreCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                              [](char a, char b) { return AsciiToLower(a) == AsciiToLower(b); });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

inline bool ContainsIgnoreCase(std::string_view text, std::string_view pattern) {
  return FindIgnoreCase(text, pattern) != std::string_view::npos;
}

inline bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace ov
