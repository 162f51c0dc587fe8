// Reads arbitrary bytes as a value from outside (an error text, an object name) and as a
// command's parameter text, and checks that each safe form holds: a URL-encoded value has no
// reserved or control character left, a shell-quoted value reads back as the very same single
// word, an HTML-escaped value holds no markup but <br>, and splitting never invents text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/NotificationText.h"
#include "foundation/Escaping.h"

namespace {

// The one word a POSIX shell reads from a text made only of '...' groups and \' escapes.
bool ReadShellWord(const std::string& quoted, std::string& word) {
  size_t i = 0;
  while (i < quoted.size()) {
    if (quoted[i] == '\'') {
      const size_t end = quoted.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word.append(quoted, i + 1, end - i - 1);
      i = end + 1;
    } else if (quoted[i] == '\\' && i + 1 < quoted.size() && quoted[i + 1] == '\'') {
      word += '\'';
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const ov::TString value{std::string_view(bytes, strnlen(bytes, size))};

  const ov::TString encoded = ov::UrlEncodeReserved(value);
  for (const char c : encoded.Str()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || (c != '%' && std::strchr(";/?:@&=+$,<>#\"{}|\\^[]`", c))) {
      __builtin_trap();
    }
  }

  std::string word;
  if (!ReadShellWord(ov::QuoteForShell(value).Str(), word) || word != value.Str()) {
    __builtin_trap();
  }

  std::string html = ov::HtmlEscapeLines(value.View()).Str();
  for (size_t at = html.find("<br>"); at != std::string::npos; at = html.find("<br>")) {
    html.erase(at, 4);
  }
  if (html.find_first_of("<>\"'") != std::string::npos) __builtin_trap();

  ov::TPtrArray<ov::TString> arguments;
  ov::SplitCommandArguments(value, arguments);
  size_t total = 0;
  for (const ov::TString& argument : arguments) total += argument.Str().size();
  if (total > value.Str().size()) __builtin_trap();
  return 0;
}
