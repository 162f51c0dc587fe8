// TColor: one colour of a chart or a colour scheme, four bytes red, green, blue, alpha (alpha
// is stored but not drawn). A plain value.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

struct TColor {
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;

  // Six lower-case hex digits, red, green, blue.
  TString ToHex() const;
  // Sets red, green and blue from six hex digits ("1a2B3c"); any other text (another length,
  // a sign, a character that is no hex digit) leaves the colour unchanged. False then.
  bool FromHex(const TString& text);
  // The u32 whose bytes from the top are 255, red, green, blue.
  uint32_t ToPacked() const {
    return 0xFF000000u | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
  }

  bool operator==(const TColor& other) const {
    return red == other.red && green == other.green && blue == other.blue &&
           alpha == other.alpha;
  }
};

}  // namespace ov
