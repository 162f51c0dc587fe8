// Fuzz target: font files of any content are refused or loaded, and a loaded font draws and
// measures a text into a small image without touching memory outside it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "statistics/TBitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::TBitmapFont font;
  try {
    font.LoadFromBytes(std::span<const uint8_t>(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  std::vector<uint8_t> pixels(16 * 12 * 3, 0xFF);
  const char text[] = "Wx 09:30\n\x7f\xff";
  font.DrawText(-3, 2, text, 0x123456, pixels.data(), 16, 12, 3);
  (void)font.GetTextWidth(text);
  (void)font.GetTextHeight(text);
  return 0;
}
