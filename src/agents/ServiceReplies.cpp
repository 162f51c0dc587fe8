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

// The text up to its first LF (all of it when it has none).
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether line begins with code and the code stands alone: a blank or the line's end follows
// (the CR of CR LF is the end too).
bool BeginsWithCode(std::string_view line, std::string_view code) {
  if (line.substr(0, code.size()) != code) return false;
  return line.size() == code.size() || line[code.size()] == ' ' || line[code.size()] == '\r';
}

// The last line of the code reply at the start of text, without its line break; complete
// when its LF has come. Not found while an opened multi-line reply lacks its last line, or
// nothing came.
struct TCodeReplyEnd {
  bool found = false;
  bool complete = false;
  std::string_view lastLine;
};

TCodeReplyEnd FindCodeReplyEnd(std::string_view text) {
  std::string_view code;
  size_t start = 0;
  for (;;) {
    if (start >= text.size()) return {};
    size_t end = text.find('\n', start);
    const bool complete = end != std::string_view::npos;
    if (!complete) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (start == 0) {
      const bool opens = line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) &&
                         IsDigit(line[2]) && line[3] == '-';
      if (!opens) return {true, complete, line};
      code = line.substr(0, 3);
    } else if (BeginsWithCode(line, code)) {
      return {true, complete, line};
    }
    if (!complete) return {};
    start = end + 1;
  }
}

}  // namespace

bool HasCompleteLineStartingWith(std::string_view text, std::string_view prefix) {
  return AnyLineStartsWith(text, prefix, false);
}

bool HasCompleteCodeReply(std::string_view text) {
  const TCodeReplyEnd end = FindCodeReplyEnd(text);
  return end.found && end.complete;
}

bool IsCodeReply(std::string_view reply, std::string_view code) {
  const TCodeReplyEnd end = FindCodeReplyEnd(reply);
  return end.found && BeginsWithCode(end.lastLine, code);
}

bool IsReadyGreeting(std::string_view greeting) { return IsCodeReply(greeting, "220"); }

bool IsNewsGreeting(std::string_view greeting) { return IsCodeReply(greeting, "200"); }

bool IsPop3Greeting(std::string_view greeting) {
  return FirstLine(greeting).substr(0, 3) == "+OK";
}

bool IsPop3CommandOk(std::string_view reply) {
  return StartsWithIgnoreCase(FirstLine(reply), "+OK");
}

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

bool IsImapGreeting(std::string_view greeting) {
  return StartsWithIgnoreCase(FirstLine(greeting), "* OK");
}

bool HasImapTaggedOk(std::string_view reply, std::string_view tag) {
  return AnyLineStartsWith(reply, std::string(tag) + " OK", true);
}

}  // namespace ov
