// Reads arbitrary bytes as what a mail, news, file-transfer or remote-login server sends to
// the TCP service agents (greetings, command replies; the network is not trusted) and checks
// the reply scanning against plain text searches of the same bytes; the same bytes as a logon
// value check the IMAP quoting against its reading back, and as a remote host's file listing
// the file agent's reading of it, and as a POP3 listing or message the mail agent's reading of
// it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agents/FileListing.h"
#include "agents/ServiceReplies.h"
#include "agents/TIMAP4Plugin.h"
#include "agents/TMailQOSClient.h"
#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/LineBreaks.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The bytes between the quotes with the escapes undone; false when the quoting is broken.
// The text with folded header lines joined as the scan joins them: a line break followed by a
// blank or a tab becomes one blank.
std::string Unfolded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t next = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 1 : i;
    if (text[next] == '\n' && next + 1 < text.size() &&
        (text[next + 1] == ' ' || text[next + 1] == '\t')) {
      out += ' ';
      i = next + 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool Unquote(std::string_view quoted, std::string& text) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') return false;
    if (c == '\\') {
      if (i + 2 >= quoted.size()) return false;
      c = quoted[++i];
      if (c != '\\' && c != '"') return false;
    }
    text += c;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ov::TString reply(text);

  // A status counts only where a line begins, the first line's for POP3 and IMAP4.
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  Check(ov::IsPop3Greeting(text) == (firstLine.substr(0, 3) == "+OK"));
  Check(ov::IsPop3CommandOk(text) == ov::StartsWithIgnoreCase(firstLine, "+OK"));
  Check(ov::IsImapGreeting(text) == ov::StartsWithIgnoreCase(firstLine, "* OK"));
  const bool ready = ov::IsReadyGreeting(text);
  Check(ready == ov::IsCodeReply(text, "220"));
  Check(ov::IsNewsGreeting(text) == ov::IsCodeReply(text, "200"));
  if (ready) Check(text.substr(0, 3) == "220" || text.find("\n220") != std::string_view::npos);
  // Once the last line of a code reply is complete, later bytes change neither that nor the
  // verdict; before, the reply is never judged on a line of the unfinished multi-line reply.
  if (ov::HasCompleteCodeReply(text)) {
    const std::string more = std::string(text) + "554 x\r\n";
    Check(ov::HasCompleteCodeReply(more) && ov::IsReadyGreeting(more) == ready);
  }

  // The prefixes the agents wait for; an open last line never counts.
  static constexpr std::string_view kPrefixes[] = {"", "* ", "a1 ", "a2 ", "a3 "};
  for (const std::string_view prefix : kPrefixes) {
    const bool complete = ov::HasCompleteLineStartingWith(text, prefix);
    const size_t lastBreak = text.rfind('\n');
    Check(complete == (lastBreak != std::string_view::npos &&
                       ov::HasCompleteLineStartingWith(text.substr(0, lastBreak + 1), prefix)));
    if (prefix.empty()) Check(complete == (lastBreak != std::string_view::npos));
    // What was read so far never stops being a match as more bytes come in.
    if (complete) Check(ov::HasCompleteLineStartingWith(std::string(text) + "x\n", prefix));
  }
  // The tagged status may stand on the open last line as well.
  for (const std::string_view tag : {std::string_view("a1"), std::string_view("a2")}) {
    Check(ov::HasImapTaggedOk(text, tag) ==
          ov::HasCompleteLineStartingWith(std::string(text) + "\n", std::string(tag) + " OK"));
  }

  // The agent refuses logon values with CR, LF or NUL before it quotes them; every other
  // value stays one quoted string on the command line.
  if (!ov::HasLineBreakOrNul(text)) {
    const ov::TString quoted = ov::TIMAP4Plugin::Quoted(reply);
    std::string unquoted;
    Check(Unquote(quoted.View(), unquoted) && unquoted == text);
  }
  // A listing is read only when it names the path, and then its size is word 5 as printed.
  for (const std::string_view path : {std::string_view("/"), std::string_view("/var/log/a b")}) {
    ov::TFileListing listing;
    if (ov::ParseFileListing(text, path, listing)) {
      Check(reply.Find(std::string(path).c_str(), true) >= 0);
      Check(listing.timeText.size() <= text.size());
      Check(ov::ParseFileListing(std::string(text) + "\n", path, listing));
    }
  }
  // The quoted path is one shell word whatever it holds.
  const std::string quoted = ov::QuoteForShell(reply).Str();
  Check(quoted.size() >= text.size() + 2 && quoted.front() == '\'' && quoted.back() == '\'');
  // POP3: a multi-line reply ends after its status line, on a line of one "."; the bytes
  // after that end never change it.
  const size_t end = ov::FindPop3MultiLineEnd(text);
  if (end != std::string_view::npos) {
    Check(end <= text.size() && end >= 3 && text[end - 1] == '\n');
    Check(ov::FindPop3MultiLineEnd(std::string(text.substr(0, end)) + "junk\r\n") == end);
  }
  std::vector<uint32_t> numbers;
  if (ov::TMailQOSClient::ParseListing(text, numbers)) {
    Check(ov::IsPop3CommandOk(text.substr(0, text.find('\n'))));
    for (const uint32_t number : numbers) Check(number > 0);
  } else {
    Check(numbers.empty());
  }
  const ov::TMailQOSClient::THeaderScan scan = ov::TMailQOSClient::ScanHeaders(text);
  if (scan.testMail)
    Check(Unfolded(text).find(ov::TMailQOSClient::kSubjectMarker) != std::string::npos);
  if (scan.dated) Check(reply.Find("Received:", true) >= 0);
  int64_t time = 0;
  (void)ov::TMailQOSClient::ParseReceivedDate(text, time);
  return 0;
}
