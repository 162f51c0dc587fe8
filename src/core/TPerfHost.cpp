#include "core/TPerfHost.h"

#include <strings.h>

#include <cstring>

namespace ov {

namespace {

// The decimal number at the start of a text, as the C library's atoi reads it, but without
// its undefined overflow: blanks, a sign, digits; a value beyond 32 bits is cut to them.
uint32_t LeadingNumber(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
         *text == '\f') {
    ++text;
  }
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull + 1;  // stays out of range, no overflow
  }
  if (value > 0xFFFFFFFFull) return 0;
  const auto result = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - result) : result;
}

}  // namespace

bool TPerfHost::LoadCounterIndex(const TString& hostName, platform::PerfSource& source) {
  m_hostName = hostName.IsEmpty() ? TString("LocalMachine") : hostName;
  m_index.clear();
  m_source = nullptr;
  std::vector<uint8_t> text;
  if (source.LoadCounterNames(hostName.Str(), text) != platform::kPerfSuccess) return false;
  ParseCounterNames(text.data(), text.size());
  m_source = &source;
  return true;
}

void TPerfHost::ParseCounterNames(const uint8_t* text, std::size_t size) {
  m_index.clear();
  const char* at = reinterpret_cast<const char*>(text);
  const char* end = at + size;
  // Each string must end inside the text: a last string without its zero ends the reading.
  auto next = [&](const char*& string) -> bool {
    if (at >= end) return false;
    const void* zero = std::memchr(at, 0, static_cast<std::size_t>(end - at));
    if (zero == nullptr) return false;
    string = at;
    at = static_cast<const char*>(zero) + 1;
    return true;
  };
  for (;;) {
    const char* number = nullptr;
    const char* name = nullptr;
    if (!next(number) || *number == '\0' || !next(name)) break;
    m_index.push_back(TEntry{TString(name), LeadingNumber(number)});
  }
}

uint32_t TPerfHost::FindIndex(const TString& name) const {
  if (name.IsEmpty()) return 0;
  for (const TEntry& entry : m_index) {
    if (::strcasecmp(entry.name.CStr(), name.CStr()) == 0) return entry.index;
  }
  return 0;
}

TString TPerfHost::FindName(uint32_t index) const {
  for (const TEntry& entry : m_index) {
    if (entry.index == index) return entry.name;
  }
  return TString();
}

}  // namespace ov
