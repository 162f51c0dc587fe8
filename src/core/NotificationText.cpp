#include "core/NotificationText.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/WebText.h"

namespace ov {

TString UrlEncode(const TString& text) {
  static const char kReserved[] = ";/?:@&=+$,<>#%\"{}|\\^[]`";
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.Str().size());
  for (const char c : text.Str()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool encode = byte <= 0x20 || byte == 0x7F ||
                        (byte < 0x80 && std::strchr(kReserved, c) != nullptr && c != '\0');
    if (encode) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return TString(std::move(out));
}

TString QuoteForShell(const TString& text) {
  std::string out = "'";
  for (const char c : text.Str()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return TString(std::move(out));
}

TString EscapeHtmlValue(const TString& text) {
  // Line by line through the one HTML escape; a lone CR is no line break and stays.
  const std::string_view in = text.View();
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = in.find('\n', start);
    std::string_view line = in.substr(start, feed == std::string_view::npos ? feed : feed - start);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    out += HtmlEscape(line).Str();
    if (feed == std::string_view::npos) break;
    out += "<br>";
    start = feed + 1;
  }
  return TString(std::move(out));
}

void SplitCommandArguments(const TString& text, TPtrArray<TString>& arguments) {
  const std::string& in = text.Str();
  std::string current;
  bool inArgument = false;
  char quote = 0;
  for (const char c : in) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        current += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inArgument = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inArgument) arguments.Add(TString(std::move(current)));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.Add(TString(std::move(current)));
}

}  // namespace ov
