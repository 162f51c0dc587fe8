#include "foundation/PageContent.h"

#include <string>
#include <string_view>
#include <utility>

#include "foundation/AsciiCase.h"

namespace ov {

namespace {

bool IsBlank(char c) { return c == ' '; }

// The value of attribute name in tag: after the first occurrence of name, the next '=', then
// either a double-quoted text or the text up to the next blank; trimmed. Empty when absent.
TString AttributeValue(std::string_view tag, std::string_view name) {
  size_t pos = tag.find(name);
  if (pos == std::string_view::npos) return TString();
  pos = tag.find('=', pos + name.size());
  if (pos == std::string_view::npos) return TString();
  ++pos;
  while (pos < tag.size() && IsBlank(tag[pos])) ++pos;
  size_t end;
  if (pos < tag.size() && tag[pos] == '"') {
    ++pos;
    end = tag.find('"', pos);
  } else {
    end = tag.find(' ', pos);
  }
  if (end == std::string_view::npos) end = tag.size();
  TString value(tag.substr(pos, end - pos));
  value.Trim();
  return value;
}

}  // namespace

void ExtractHtmlLinks(const TString& html, TPtrArray<THtmlLink>* links) {
  if (links == nullptr) return;
  const std::string_view text = html.View();
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    size_t end = text.find('>', pos + 1);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view tag = text.substr(pos + 1, end - pos - 1);
    // The walk goes on after the tag, so every byte is looked at a bounded number of times
    // however the page nests its angle brackets.
    pos = end;
    if (tag.empty() || (tag[0] != 'a' && tag[0] != 'A')) continue;
    TString title = AttributeValue(tag, "title");
    TString href = AttributeValue(tag, "href");
    if (href.IsEmpty() || href[0] == '#' || href.Find("mailto:") >= 0 ||
        href.Find("javascript") >= 0 || href.Find("@") >= 0 || href == "/") {
      continue;
    }
    links->Add(THtmlLink{std::move(href), std::move(title), 0});
  }
}

int CheckKeywords(const TString& text, const TPtrArray<TString>* keywords) {
  if (keywords == nullptr) return 0;
  const std::string lowered = FoldCase(text.View());
  for (const TString& keyword : *keywords) {
    if (lowered.find(FoldCase(keyword.View())) == std::string::npos) return 32;
  }
  return 0;
}

uint32_t ComputeContentChecksum(const TString& text) {
  uint16_t r = 55665;
  uint32_t sum = 0;
  for (char ch : text.View()) {
    const auto cipher = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (r >> 8));
    r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    sum += cipher;
  }
  return sum;
}

}  // namespace ov
