#include "model/TColor.h"

namespace ov {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

TString TColor::ToHex() const { return TString::Formatted("%02x%02x%02x", red, green, blue); }

bool TColor::FromHex(const TString& text) {
  if (text.GetLength() != 6) return false;
  uint8_t bytes[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  red = bytes[0];
  green = bytes[1];
  blue = bytes[2];
  return true;
}

}  // namespace ov
