#include "agents/ServiceReplies.h"

#include <algorithm>
#include <string>

namespace ov {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameNoCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

// Whether a line of text begins with prefix (without case); the last line, which lacks its
// LF, counts only when openLastLine.
bool AnyLineStartsWith(std::string_view text, std::string_view prefix, bool openLastLine) {
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (!openLastLine || start >= text.size()) return false;
      end = text.size();
    }
    if (StartsWithNoCase(text.substr(start, end - start), prefix)) return true;
    start = end + 1;
  }
}

}  // namespace

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return true;
  return std::search(text.begin(), text.end(), pattern.begin(), pattern.end(), SameNoCase) !=
         text.end();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), SameNoCase);
}

bool HasCompleteLineStartingWith(std::string_view text, std::string_view prefix) {
  return AnyLineStartsWith(text, prefix, false);
}

bool IsReadyGreeting(std::string_view greeting) {
  return greeting.find("220") != std::string_view::npos;
}

bool IsPop3Greeting(std::string_view greeting) {
  return greeting.find("+OK") != std::string_view::npos;
}

bool IsPop3CommandOk(std::string_view reply) { return ContainsNoCase(reply, "+OK"); }

bool IsImapGreeting(std::string_view greeting) { return ContainsNoCase(greeting, "* OK"); }

bool HasImapTaggedOk(std::string_view reply, std::string_view tag) {
  return AnyLineStartsWith(reply, std::string(tag) + " OK", true);
}

}  // namespace ov
