#include "agents/ServiceReplies.h"

#include <algorithm>
#include <string>

namespace ov {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameNoCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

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
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return false;
    if (StartsWithNoCase(text.substr(start, end - start), prefix)) return true;
    start = end + 1;
  }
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
  const std::string wanted = std::string(tag) + " OK";
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    if (end == std::string_view::npos) end = reply.size();
    if (StartsWithNoCase(reply.substr(start, end - start), wanted)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace ov
