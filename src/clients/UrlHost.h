// The host part of a URL the clients build from an operator's text (an object's address):
// only a name, a dotted address or "[IPv6]" passes, nothing that could add a user part, a
// path or a second URL. Thread-safe (pure function).
#pragma once

#include <string_view>

namespace ov {

inline bool IsUrlHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

inline bool IsValidUrlHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!IsUrlHostNameChar(c)) return false;
  }
  return true;
}

}  // namespace ov
