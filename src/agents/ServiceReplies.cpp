#include "agents/ServiceReplies.h"

#include <string>

#include "foundation/AsciiCase.h"

namespace ov {

namespace {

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
    if (StartsWithIgnoreCase(text.substr(start, end - start), prefix)) return true;
    start = end + 1;
  }
}

}  // namespace


bool HasCompleteLineStartingWith(std::string_view text, std::string_view prefix) {
  return AnyLineStartsWith(text, prefix, false);
}

bool IsReadyGreeting(std::string_view greeting) {
  return greeting.find("220") != std::string_view::npos;
}

bool IsNewsGreeting(std::string_view greeting) {
  return greeting.find("200") != std::string_view::npos;
}

bool IsPop3Greeting(std::string_view greeting) {
  return greeting.find("+OK") != std::string_view::npos;
}

bool IsPop3CommandOk(std::string_view reply) { return ContainsIgnoreCase(reply, "+OK"); }

size_t FindPop3MultiLineEnd(std::string_view reply) {
  size_t start = reply.find('\n');
  if (start == std::string_view::npos) return std::string_view::npos;
  ++start;
  for (;;) {
    const size_t end = reply.find('\n', start);
    if (end == std::string_view::npos) return std::string_view::npos;
    std::string_view line = reply.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == ".") return end + 1;
    start = end + 1;
  }
}

bool IsImapGreeting(std::string_view greeting) { return ContainsIgnoreCase(greeting, "* OK"); }

bool HasImapTaggedOk(std::string_view reply, std::string_view tag) {
  return AnyLineStartsWith(reply, std::string(tag) + " OK", true);
}

}  // namespace ov
