// The writing side of font.kfv: packs glyph drawings into the file layout TBitmapFont reads
// (24-byte header, one 24-byte rectangle record per character from 32 upward, then the atlas of
// u16 pixels with all glyphs side by side). Used by the build's font packer and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

// One glyph: its rows from the top, all of one width; '#' is a set pixel, anything else clear.
struct TGlyphDrawing {
  std::vector<std::string> rows;
};

// The bytes of a font file with the glyphs for the codes 32, 33, ... in order. Rectangles are
// stored a quarter pixel inside their cells, so single-precision fractions always truncate to
// the intended pixels.
// REQUIRES: at least one glyph; every glyph's rows are of equal length.
std::vector<uint8_t> PackBitmapFont(const std::vector<TGlyphDrawing>& glyphs);

}  // namespace ov
