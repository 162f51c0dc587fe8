#include "agents/FileListing.h"

#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/TString.h"

namespace ov {

namespace {

constexpr std::string_view kSeparators = " \t\r\n";

// The first `count` words of the text.
std::vector<std::string_view> FirstWords(std::string_view text, size_t count) {
  std::vector<std::string_view> words;
  size_t start = text.find_first_not_of(kSeparators);
  while (start != std::string_view::npos && words.size() < count) {
    size_t end = text.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kSeparators, end);
  }
  return words;
}

// A size as ls prints it: digits only, and no more than an unsigned 64-bit value holds.
bool ReadSize(std::string_view word, uint64_t& size) {
  if (word.empty() || word.size() > 20) return false;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  size = value;
  return true;
}

}  // namespace

std::string FileListingCommand(std::string_view path) {
  return "ls -l --full-time -- " + QuoteForShell(TString(path)).Str();
}

bool ParseFileListing(std::string_view output, std::string_view path, TFileListing& listing) {
  if (!ContainsIgnoreCase(output, path)) return false;
  const std::vector<std::string_view> words = FirstWords(output, 9);
  uint64_t size = 0;
  if (words.size() < 9 || !ReadSize(words[4], size)) return false;
  listing.size = size;
  listing.timeText.assign(words[6]).append(words[5]).append(words[8]);
  return true;
}

}  // namespace ov
