#include "statistics/TBitmapFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TException.h"
#include "statistics/BitmapFontFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

// A hand-made font for the codes 32 to 'X' (88): a blank space 2 wide, "A" 3 x 4, "X" 3 x 5,
// every other code one clear pixel.
std::vector<uint8_t> FixtureFile() {
  std::vector<TGlyphDrawing> glyphs;
  for (int code = 32; code <= 'X'; ++code) {
    if (code == ' ') {
      glyphs.push_back({{"..", ".."}});
    } else if (code == 'A') {
      glyphs.push_back({{"###", "#.#", "###", "#.#"}});
    } else if (code == 'X') {
      glyphs.push_back({{"#.#", "#.#", ".#.", "#.#", "#.#"}});
    } else {
      glyphs.push_back({{"."}});
    }
  }
  return PackBitmapFont(glyphs);
}

TBitmapFont Fixture() {
  TBitmapFont font;
  font.LoadFromBytes(FixtureFile());
  return font;
}

// An image of the given size with guard bytes after it; '#' where the colour was set.
class TImage {
 public:
  static constexpr size_t kGuard = 64;
  TImage(int width, int height)
      : m_width(width), m_height(height), m_bytes(size_t(width) * height * 3 + kGuard, 0x11) {}
  uint8_t* Pixels() { return m_bytes.data(); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < m_height; ++y) {
      std::string row;
      for (int x = 0; x < m_width; ++x) {
        const uint8_t* p = &m_bytes[(size_t(y) * m_width + x) * 3];
        row += p[0] == 0xAA && p[1] == 0xBB && p[2] == 0xCC ? '#' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }
  bool GuardIntact() const {
    for (size_t i = m_bytes.size() - kGuard; i < m_bytes.size(); ++i) {
      if (m_bytes[i] != 0x11) return false;
    }
    return true;
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width;
  int m_height;
  std::vector<uint8_t> m_bytes;
};

constexpr uint32_t kColour = 0xFFAABBCC;  // the top byte is ignored

TEST(TBitmapFontTest, MeasuresTexts) {
  const TBitmapFont font = Fixture();
  static const struct {
    const char* name;
    std::string text;
    uint32_t width;
    uint32_t height;
  } kCases[] = {
      {"empty", "", 0, 0},
      {"one glyph", "A", 3, 4},
      {"two glyphs and a space", "A A", 8, 4},
      {"tallest glyph", "AX", 6, 5},
      {"width up to the line feed, height doubled", "A\nXX", 3, 10},
      {"two line feeds double once", "A\n\nA", 3, 8},
      {"code above lastChar skipped", "AY", 3, 4},
      {"bytes from 128 skipped", std::string("A\x80\xC1\xFF", 4), 3, 4},
      {"control characters skipped", "\tA\r", 3, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(font.GetTextWidth(c.text), c.width);
    EXPECT_EQ(font.GetTextHeight(c.text), c.height);
  }
}

TEST(TBitmapFontTest, DrawsGlyphsAndLineFeeds) {
  const TBitmapFont font = Fixture();
  static const struct {
    const char* name;
    std::string text;
    int x;
    int y;
    std::vector<std::string> rows;
  } kCases[] = {
      {"one glyph", "A", 1, 1,
       {"........", ".###....", ".#.#....", ".###....", ".#.#....", "........", "........",
        "........", "........", "........", "........", "........"}},
      {"glyph after a space", " X", 0, 0,
       {"..#.#...", "..#.#...", "...#....", "..#.#...", "..#.#...", "........", "........",
        "........", "........", "........", "........", "........"}},
      // The second line starts at x again, one "X" height (5) plus 1 lower.
      {"line feed", "AA\nA", 1, 0,
       {".######.", ".#.##.#.", ".######.", ".#.##.#.", "........", "........", ".###....",
        ".#.#....", ".###....", ".#.#....", "........", "........"}},
      {"skipped bytes take no room", std::string("\xC1Y\x7F" "A", 4), 0, 0,
       {"###.....", "#.#.....", "###.....", "#.#.....", "........", "........", "........",
        "........", "........", "........", "........", "........"}},
      {"cut at the right and bottom edges", "AA", 4, 10,
       {"........", "........", "........", "........", "........", "........", "........",
        "........", "........", "........", "....####", "....#.##"}},
      {"cut at the left and top edges", "A", -2, -2,
       {"#.......", "#.......", "........", "........", "........", "........", "........",
        "........", "........", "........", "........", "........"}},
      {"empty text", "", 0, 0,
       {"........", "........", "........", "........", "........", "........", "........",
        "........", "........", "........", "........", "........"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TImage image(8, 12);
    font.DrawText(c.x, c.y, c.text, kColour, image.Pixels(), image.Width(), image.Height(), 3);
    EXPECT_EQ(image.Rows(), c.rows);
    EXPECT_TRUE(image.GuardIntact());
  }
}

TEST(TBitmapFontTest, DrawsInGrey) {
  const TBitmapFont font = Fixture();
  std::vector<uint8_t> pixels(4 * 4 * 3, 0);
  font.DrawTextGray(0, 0, "A", 0x80, pixels.data(), 4, 4, 3);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 3),
            (std::vector<uint8_t>{0x80, 0x80, 0x80}));
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 3 * 5, pixels.begin() + 3 * 6),
            (std::vector<uint8_t>{0, 0, 0}));  // the hole of the "A"
}

TEST(TBitmapFontTest, EmptyFontDrawsAndMeasuresNothing) {
  const TBitmapFont font;
  EXPECT_FALSE(font.IsLoaded());
  TImage image(8, 12);
  font.DrawText(0, 0, "AX", kColour, image.Pixels(), image.Width(), image.Height(), 3);
  EXPECT_EQ(image.Rows(), TImage(8, 12).Rows());
  EXPECT_EQ(font.GetTextWidth("AX"), 0u);
  EXPECT_EQ(font.GetTextHeight("AX"), 0u);
}

TEST(TBitmapFontTest, LoadsTheFileFromDisk) {
  testfiles::TempDir folder;
  testfiles::WriteBytes(folder.Path("font.kfv"), FixtureFile());
  TBitmapFont font;
  font.Load(folder.Path("font.kfv").c_str());
  EXPECT_TRUE(font.IsLoaded());
  EXPECT_EQ(font.GetLastChar(), 'X');
  EXPECT_EQ(font.GetTextWidth("AX"), 6u);
  EXPECT_THROW(font.Load(folder.Path("missing.kfv").c_str()), TException);
  EXPECT_TRUE(font.IsLoaded());  // a failed load keeps what was loaded
}

void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
  std::memcpy(&bytes[at], &value, 4);
}

// Files cut short or lying about their sizes fail to load and are never read past their end
// (the sanitizer build checks the reads).
TEST(TBitmapFontTest, TruncatedAndLyingFilesFailToLoad) {
  const std::vector<uint8_t> good = FixtureFile();
  const size_t glyphTable = (('X' - 32) + 1) * TBitmapFont::kGlyphRecordSize;
  auto cut = [&](size_t size) {
    return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size));
  };
  auto with = [&](size_t at, int32_t value) {
    std::vector<uint8_t> bytes = good;
    PutI32(bytes, at, value);
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"empty", {}},
      {"half a header", cut(10)},
      {"header without glyphs", cut(24)},
      {"glyph table cut", cut(24 + glyphTable - 1)},
      {"atlas missing", cut(24 + glyphTable)},
      {"last atlas byte missing", cut(good.size() - 1)},
      {"zero width", with(4, 0)},
      {"negative height", with(8, -3)},
      {"first char not 32", with(12, 33)},
      {"last char below first", with(16, 31)},
      {"last char far beyond the file", with(16, 0x7FFFFFFF)},
      {"atlas far beyond the file", with(4, 0x40000000)},
      {"atlas of the largest size", with(8, 0x7FFFFFFF)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TBitmapFont font;
    EXPECT_THROW(font.LoadFromBytes(c.bytes), TException);
    EXPECT_FALSE(font.IsLoaded());
  }
}

// Rectangles that point outside the atlas are clamped to it.
TEST(TBitmapFontTest, GlyphRectanglesAreClampedToTheAtlas) {
  static const struct {
    const char* name;
    float left, top, right, bottom;
  } kCases[] = {
      {"beyond the right and bottom", 0.9f, 0.5f, 7.0f, 9.0f},
      {"before the left and top", -3.0f, -2.0f, 0.1f, 0.5f},
      {"reversed", 0.8f, 0.8f, 0.1f, 0.1f},
      {"not a number", std::nanf(""), std::nanf(""), std::nanf(""), std::nanf("")},
      {"infinite", -1e30f, -1e30f, 1e30f, 1e30f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = FixtureFile();
    const size_t record = 24 + ('A' - 32) * TBitmapFont::kGlyphRecordSize;
    PutF32(bytes, record + 8, c.left);
    PutF32(bytes, record + 12, c.top);
    PutF32(bytes, record + 16, c.right);
    PutF32(bytes, record + 20, c.bottom);
    TBitmapFont font;
    font.LoadFromBytes(bytes);
    TImage image(8, 12);
    font.DrawText(0, 0, "AAA", kColour, image.Pixels(), image.Width(), image.Height(), 3);
    EXPECT_TRUE(image.GuardIntact());
    EXPECT_LE(font.GetTextHeight("A"), 5u);
  }
}

}  // namespace
}  // namespace ov
