#include "foundation/TFileKey.h"

#include "foundation/TKeyValueFile.h"

namespace ov {

namespace {

constexpr std::array<std::uint8_t, TFileKey::kSize> kBuiltInKey = {
    0x3e, 0x91, 0xc4, 0x5a, 0x0f, 0x7b, 0xe2, 0x68, 0xb9, 0x14, 0xd3, 0x86, 0x2c, 0xf0, 0x5d, 0xa7};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

TFileKey::TFileKey() : m_bytes(kBuiltInKey) {}

bool TFileKey::Parse(std::string_view text, TFileKey* key) {
  text = TrimBlanks(text);
  if (text.size() != 2 * kSize) return false;
  std::array<std::uint8_t, kSize> bytes{};
  for (int i = 0; i < kSize; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    if (bytes[i] == 0) return false;
  }
  key->m_bytes = bytes;
  return true;
}

bool TFileKey::FromSetting(std::string_view value, TFileKey* key) {
  if (TrimBlanks(value).empty()) {
    *key = BuiltIn();
    return true;
  }
  return Parse(value, key);
}

bool TFileKey::FromConfig(const TKeyValueFile& config, TFileKey* key) {
  return FromSetting(config.GetValue(kSettingName).View(), key);
}

}  // namespace ov
