#include "statistics/TBitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/TException.h"
#include "foundation/TFile.h"

namespace ov {

namespace {

// Font files are a few kilobytes; this bound keeps a lying length from costing memory.
constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;

int32_t ReadI32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                     (uint32_t{p[3]} << 24);
  return static_cast<int32_t>(v);
}

float ReadF32(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(ReadI32(p));
  float f = 0.0f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// trunc(fraction * size) limited to 0..size; NaN counts as 0.
int ToPixel(double value, int size) {
  if (!(value > 0.0)) return 0;
  if (value >= static_cast<double>(size)) return size;
  return static_cast<int>(value);
}

}  // namespace

void TBitmapFont::Load(const TString& fileName) {
  TFile file;
  file.DisableEncryption();
  file.Open(fileName, "rb");
  const int64_t length = file.GetLength();
  if (length < 0 || length > kMaxFileSize) {
    throw TException(TString::Formatted("Font file %s too large", fileName.CStr()), __FILE__,
                     __LINE__);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!bytes.empty() && file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != 1) {
    throw TException(TString::Formatted("Cant read from file %s", fileName.CStr()), __FILE__,
                     __LINE__);
  }
  file.Close();
  LoadFromBytes(bytes);
}

void TBitmapFont::LoadFromBytes(std::span<const uint8_t> bytes) {
  auto fail = [](const char* why) {
    throw TException(TString::Formatted("Invalid font file: %s", why), __FILE__, __LINE__);
  };
  if (bytes.size() < kHeaderSize) fail("short header");
  const int32_t width = ReadI32(bytes.data() + 4);
  const int32_t height = ReadI32(bytes.data() + 8);
  const int32_t first = ReadI32(bytes.data() + 12);
  const int32_t last = ReadI32(bytes.data() + 16);
  if (width <= 0 || height <= 0) fail("atlas size");
  if (first != kFirstChar || last < first) fail("character range");
  const uint64_t glyphCount = static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
  const uint64_t glyphBytes = glyphCount * kGlyphRecordSize;
  const uint64_t atlasBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
  if (glyphBytes > bytes.size() - kHeaderSize ||
      atlasBytes > bytes.size() - kHeaderSize - glyphBytes) {
    fail("length");
  }

  std::vector<TGlyph> glyphs(static_cast<size_t>(glyphCount));
  const uint8_t* record = bytes.data() + kHeaderSize;
  for (TGlyph& glyph : glyphs) {
    const double left = ReadF32(record + 8);
    const double top = ReadF32(record + 12);
    const double right = ReadF32(record + 16);
    const double bottom = ReadF32(record + 20);
    glyph.x = ToPixel(width * left, width);
    glyph.y = ToPixel(height * top, height);
    glyph.width = std::min(ToPixel((right - left) * width, width), width - glyph.x);
    glyph.height = std::min(ToPixel((bottom - top) * height, height), height - glyph.y);
    record += kGlyphRecordSize;
  }
  std::vector<uint16_t> bitmap(static_cast<size_t>(atlasBytes / 2));
  const uint8_t* atlas = bytes.data() + kHeaderSize + glyphBytes;
  for (size_t i = 0; i < bitmap.size(); ++i) {
    bitmap[i] = static_cast<uint16_t>(atlas[2 * i] | (atlas[2 * i + 1] << 8));
  }

  m_atlasWidth = width;
  m_atlasHeight = height;
  m_lastChar = last;
  m_glyphs = std::move(glyphs);
  m_bitmap = std::move(bitmap);
}

const TBitmapFont::TGlyph* TBitmapFont::FindGlyph(unsigned char c) const {
  if (m_glyphs.empty() || c < kFirstChar || c > m_lastChar) return nullptr;
  return &m_glyphs[c - kFirstChar];
}

void TBitmapFont::DrawText(int x, int y, std::string_view text, uint32_t colour,
                           uint8_t* pixels, int imageWidth, int imageHeight,
                           int bytesPerPixel) const {
  if (!IsLoaded()) return;
  const int lineHeight = static_cast<int>(GetTextHeight("X")) + 1;
  int penX = x;
  int penY = y;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      penX = x;
      penY += lineHeight;
      continue;
    }
    const TGlyph* glyph = FindGlyph(c);
    if (glyph == nullptr) continue;
    DrawGlyph(glyph->x, glyph->y, glyph->width, glyph->height, penX, penY, colour, pixels,
              imageWidth, imageHeight, bytesPerPixel);
    penX += glyph->width;
  }
}

void TBitmapFont::DrawTextGray(int x, int y, std::string_view text, uint8_t grey,
                               uint8_t* pixels, int imageWidth, int imageHeight,
                               int bytesPerPixel) const {
  const uint32_t colour = (uint32_t{grey} << 16) | (uint32_t{grey} << 8) | grey;
  DrawText(x, y, text, colour, pixels, imageWidth, imageHeight, bytesPerPixel);
}

uint32_t TBitmapFont::GetTextWidth(std::string_view text) const {
  uint32_t width = 0;
  for (const char ch : text) {
    if (ch == '\n') break;
    if (const TGlyph* glyph = FindGlyph(static_cast<unsigned char>(ch))) {
      width += static_cast<uint32_t>(glyph->width);
    }
  }
  return width;
}

uint32_t TBitmapFont::GetTextHeight(std::string_view text) const {
  uint32_t height = 0;
  bool lineFeed = false;
  for (const char ch : text) {
    if (ch == '\n') lineFeed = true;
    if (const TGlyph* glyph = FindGlyph(static_cast<unsigned char>(ch))) {
      height = std::max(height, static_cast<uint32_t>(glyph->height));
    }
  }
  return lineFeed ? height * 2 : height;
}

void TBitmapFont::DrawGlyph(int srcX, int srcY, int width, int height, int dstX, int dstY,
                            uint32_t colour, uint8_t* pixels, int imageWidth, int imageHeight,
                            int bytesPerPixel) const {
  if (!IsLoaded() || pixels == nullptr || bytesPerPixel < 3) return;
  const auto red = static_cast<uint8_t>(colour >> 16);
  const auto green = static_cast<uint8_t>(colour >> 8);
  const auto blue = static_cast<uint8_t>(colour);
  // The rectangle is kept inside the atlas whatever the caller passes.
  const int x0 = std::max(srcX, 0);
  const int y0 = std::max(srcY, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t{srcX} + width, m_atlasWidth));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t{srcY} + height, m_atlasHeight));
  for (int sy = y0; sy < y1; ++sy) {
    const int64_t ty = int64_t{dstY} + sy - srcY;
    if (ty < 0 || ty >= imageHeight) continue;
    for (int sx = x0; sx < x1; ++sx) {
      if (m_bitmap[static_cast<size_t>(sy) * m_atlasWidth + sx] == 0) continue;
      const int64_t tx = int64_t{dstX} + sx - srcX;
      if (tx < 0 || tx >= imageWidth) continue;
      uint8_t* p = pixels + (ty * imageWidth + tx) * bytesPerPixel;
      p[0] = red;
      p[1] = green;
      p[2] = blue;
    }
  }
}

}  // namespace ov
