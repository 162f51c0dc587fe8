// TBitmapFont: the typeface of the charts, an atlas of glyphs loaded from font.kfv and drawn
// pixel by pixel (no anti-aliasing) into a caller's RGB buffer. Owned by the manager, loaded
// once at start-up; read-only afterwards, so renderers on several threads share it unlocked.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/IBitmapFont.h"

namespace ov {

class TBitmapFont : public IBitmapFont {
 public:
  static constexpr int32_t kFirstChar = 32;
  static constexpr size_t kHeaderSize = 24;
  static constexpr size_t kGlyphRecordSize = 24;

  TBitmapFont() = default;

  // Reads a font file (plain, little-endian). Throws TException when the file cannot be read
  // or its header does not fit its length; the font is then left as it was.
  void Load(const TString& fileName) override;
  // The same from the bytes of a font file.
  void LoadFromBytes(std::span<const uint8_t> bytes);

  bool IsLoaded() const { return !m_glyphs.empty(); }
  int32_t GetLastChar() const { return m_lastChar; }

  // Draws text with its top-left corner at (x, y) in colour 0x00RRGGBB; a line feed starts a
  // new line at x, one "X" height plus 1 lower. Pixels outside the image are left alone.
  void DrawText(int x, int y, std::string_view text, uint32_t colour, uint8_t* pixels,
                int imageWidth, int imageHeight, int bytesPerPixel) const;
  void DrawTextGray(int x, int y, std::string_view text, uint8_t grey, uint8_t* pixels,
                    int imageWidth, int imageHeight, int bytesPerPixel) const;
  // Width of the text up to its first line feed; height of its tallest glyph, doubled when
  // it holds a line feed. Both 0 without a font.
  uint32_t GetTextWidth(std::string_view text) const;
  uint32_t GetTextHeight(std::string_view text) const;
  // Copies the set pixels of one atlas rectangle to (dstX, dstY).
  void DrawGlyph(int srcX, int srcY, int width, int height, int dstX, int dstY, uint32_t colour,
                 uint8_t* pixels, int imageWidth, int imageHeight, int bytesPerPixel) const;

 private:
  // A glyph's rectangle in atlas pixels, already inside the atlas.
  struct TGlyph {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  const TGlyph* FindGlyph(unsigned char c) const;

  int32_t m_atlasWidth = 0;
  int32_t m_atlasHeight = 0;
  int32_t m_lastChar = 0;
  std::vector<TGlyph> m_glyphs;
  std::vector<uint16_t> m_bitmap;
};

}  // namespace ov
