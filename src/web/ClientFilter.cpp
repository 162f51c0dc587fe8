#include "web/ClientFilter.h"


namespace ov {
namespace {

std::string_view TrimSpace(std::string_view text) {
  const char* const kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// The item's range as numbers; false when it is not a valid range.
bool RangeOf(std::string_view item, uint32_t& from, uint32_t& to) {
  item = TrimSpace(item);
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) return false;
  return ParseDottedQuad(TrimSpace(item.substr(0, dash)), from) &&
         ParseDottedQuad(TrimSpace(item.substr(dash + 1)), to) && from <= to;
}

}  // namespace

bool ParseDottedQuad(std::string_view text, uint32_t& value) {
  uint32_t result = 0;
  int parts = 0;
  size_t pos = 0;
  while (true) {
    const size_t dot = text.find('.', pos);
    const std::string_view part =
        text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    if (part.empty() || part.size() > 3) return false;
    uint32_t number = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number > 255 || ++parts > 4) return false;
    result = (result << 8) | number;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  if (parts != 4) return false;
  value = result;
  return true;
}

uint32_t DottedQuadToNumber(std::string_view text) {
  uint32_t value = 0;
  return ParseDottedQuad(text, value) ? value : 0;
}

bool ParseIpRange(std::string_view range, TString& from, TString& to) {
  uint32_t a = 0;
  uint32_t b = 0;
  if (!RangeOf(range, a, b)) return false;
  range = TrimSpace(range);
  const size_t dash = range.find('-');
  from = TString(TrimSpace(range.substr(0, dash)));
  to = TString(TrimSpace(range.substr(dash + 1)));
  return true;
}

bool IsClientAdmitted(std::string_view address, std::string_view filter) {
  if (address.empty()) return false;
  if (address == "127.0.0.1") return true;
  const uint32_t client = DottedQuadToNumber(address);
  filter = TrimSpace(filter);
  if (filter.empty()) return true;
  size_t pos = 0;
  while (true) {
    const size_t comma = filter.find(',', pos);
    const bool last = comma == std::string_view::npos;
    const std::string_view item = filter.substr(pos, last ? std::string_view::npos : comma - pos);
    uint32_t from = 0;
    uint32_t to = 0;
    if (!last && TrimSpace(item).empty()) {
      pos = comma + 1;
      continue;
    }
    if (!RangeOf(item, from, to)) return false;
    if (from <= client && client <= to) return true;
    if (last) return false;
    pos = comma + 1;
  }
}

}  // namespace ov
