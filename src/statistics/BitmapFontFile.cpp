#include "statistics/BitmapFontFile.h"

#include <algorithm>
#include <cstring>

namespace ov {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(out, bits);
}

}  // namespace

std::vector<uint8_t> PackBitmapFont(const std::vector<TGlyphDrawing>& glyphs) {
  size_t atlasWidth = 0;
  size_t atlasHeight = 0;
  for (const TGlyphDrawing& glyph : glyphs) {
    atlasWidth += glyph.rows.empty() ? 0 : glyph.rows.front().size();
    atlasHeight = std::max(atlasHeight, glyph.rows.size());
  }
  atlasWidth = std::max<size_t>(atlasWidth, 1);
  atlasHeight = std::max<size_t>(atlasHeight, 1);

  std::vector<uint8_t> out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(atlasWidth));
  PutU32(out, static_cast<uint32_t>(atlasHeight));
  PutU32(out, 32);
  PutU32(out, static_cast<uint32_t>(32 + glyphs.size() - 1));
  PutU32(out, 0);

  std::vector<uint16_t> atlas(atlasWidth * atlasHeight, 0);
  const auto w = static_cast<double>(atlasWidth);
  const auto h = static_cast<double>(atlasHeight);
  size_t x = 0;
  for (const TGlyphDrawing& glyph : glyphs) {
    const size_t width = glyph.rows.empty() ? 0 : glyph.rows.front().size();
    const size_t height = glyph.rows.size();
    PutU32(out, 0);
    PutU32(out, 0);
    PutF32(out, static_cast<float>((x + 0.25) / w));
    PutF32(out, static_cast<float>(0.25 / h));
    PutF32(out, static_cast<float>((x + width + 0.5) / w));
    PutF32(out, static_cast<float>((height + 0.5) / h));
    for (size_t row = 0; row < height; ++row) {
      for (size_t col = 0; col < width && col < glyph.rows[row].size(); ++col) {
        if (glyph.rows[row][col] == '#') atlas[row * atlasWidth + x + col] = 1;
      }
    }
    x += width;
  }
  for (const uint16_t pixel : atlas) {
    out.push_back(static_cast<uint8_t>(pixel));
    out.push_back(static_cast<uint8_t>(pixel >> 8));
  }
  return out;
}

}  // namespace ov
