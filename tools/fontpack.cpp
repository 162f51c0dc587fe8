// fontpack: builds the charts' font file font.kfv from its glyph drawings (data/font.glyphs.txt)
// at build time.
//
// Source format:
//   # comment                      (and empty lines) ignored between glyphs
//   size <W> <H>                   the cell size, first
//   char <code>                    a glyph for that code, followed by H rows of W characters,
//                                  '#' set and '.' clear; codes run from 32 without gaps
//
// usage: fontpack <source> <font.kfv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "statistics/BitmapFontFile.h"

namespace {

bool Parse(const char* path, std::vector<ov::TGlyphDrawing>* glyphs) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "fontpack: cannot open " << path << "\n";
    return false;
  }
  int width = 0;
  int height = 0;
  std::string line;
  int lineNumber = 0;
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  while (next()) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "size") {
      words >> width >> height;
      if (width <= 0 || height <= 0) break;
      continue;
    }
    int code = 0;
    if (word != "char" || !(words >> code) || width <= 0) break;
    if (code != 32 + static_cast<int>(glyphs->size())) {
      std::cerr << "fontpack: " << path << ":" << lineNumber << ": code " << code
                << " out of order\n";
      return false;
    }
    ov::TGlyphDrawing glyph;
    for (int row = 0; row < height; ++row) {
      if (!next() || static_cast<int>(line.size()) != width) {
        std::cerr << "fontpack: " << path << ":" << lineNumber << ": glyph row of " << width
                  << " characters expected\n";
        return false;
      }
      glyph.rows.push_back(line);
    }
    glyphs->push_back(glyph);
  }
  if (in.eof() && !glyphs->empty()) return true;
  std::cerr << "fontpack: " << path << ":" << lineNumber << ": cannot read \"" << line << "\"\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontpack <source> <font.kfv>\n";
    return 2;
  }
  std::vector<ov::TGlyphDrawing> glyphs;
  if (!Parse(argv[1], &glyphs)) return 1;
  const std::vector<uint8_t> bytes = ov::PackBitmapFont(glyphs);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << "fontpack: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
