#include "statistics/TPngWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "foundation/TException.h"
#include "testing/PngTestSupport.h"

namespace ov {
namespace {

std::vector<uint8_t> Image(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(size_t{width} * height * 3);
  uint32_t state = seed;
  for (size_t i = 0; i < pixels.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // Runs of one colour with some noise, as in a chart.
    pixels[i] = (i / 300) % 3 == 0 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(i / 97);
  }
  return pixels;
}

TEST(TPngWriterTest, OneWhitePixelInflatesToFilterByteAndWhite) {
  const std::vector<uint8_t> white(3, 255);
  const std::vector<uint8_t> png = TPngWriter().Write(1, 1, 3, white.data());
  TDecodedPng decoded;
  ASSERT_EQ(DecodePng(png, decoded), "");
  EXPECT_EQ(decoded.inflated, (std::vector<uint8_t>{0, 255, 255, 255}));
  EXPECT_EQ(decoded.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(decoded.bitDepth, 8);
  EXPECT_EQ(decoded.colourType, 2);
  EXPECT_EQ(RunPngcheck(png), "");
}

TEST(TPngWriterTest, EndChunkCarriesTheFixedCrc) {
  const std::vector<uint8_t> white(3, 255);
  const std::vector<uint8_t> png = TPngWriter().Write(1, 1, 3, white.data());
  ASSERT_GE(png.size(), 12u);
  const std::vector<uint8_t> end(png.end() - 12, png.end());
  EXPECT_EQ(end, (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  EXPECT_EQ(TPngWriter::Crc(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
}

TEST(TPngWriterTest, SizesAreBigEndianInTheHeader) {
  const std::vector<uint8_t> pixels(747 * 2 * 3, 0);
  const std::vector<uint8_t> png = TPngWriter().Write(747, 2, 3, pixels.data());
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(std::vector<uint8_t>(png.begin() + 8, png.begin() + 16),
            (std::vector<uint8_t>{0, 0, 0, 13, 'I', 'H', 'D', 'R'}));
  EXPECT_EQ(std::vector<uint8_t>(png.begin() + 16, png.begin() + 20),
            (std::vector<uint8_t>{0, 0, 2, 235}));
  EXPECT_EQ(std::vector<uint8_t>(png.begin() + 20, png.begin() + 24),
            (std::vector<uint8_t>{0, 0, 0, 2}));
}

TEST(TPngWriterTest, CrcMatchesKnownValues) {
  static const struct {
    const char* text;
    uint32_t crc;
  } kCases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"IEND", 0xAE426082u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TPngWriter::Crc(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)),
              c.crc);
  }
  // Updating in two parts gives the CRC of the whole.
  const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
  const uint32_t part = TPngWriter::UpdateCrc(0xFFFFFFFFu, digits, 4);
  EXPECT_EQ(TPngWriter::UpdateCrc(part, digits + 4, 5) ^ 0xFFFFFFFFu, 0xCBF43926u);
}

TEST(TPngWriterTest, ImagesInflateBackToTheirRows) {
  static const struct {
    uint32_t width;
    uint32_t height;
  } kCases[] = {{1, 1}, {2, 3}, {747, 120}, {1200, 400}, {4096, 1}, {1, 300}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const std::vector<uint8_t> pixels = Image(c.width, c.height, c.width * 31 + c.height);
    const std::vector<uint8_t> png = TPngWriter().Write(c.width, c.height, 3, pixels.data());
    TDecodedPng decoded;
    ASSERT_EQ(DecodePng(png, decoded), "");
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.pixels, pixels);
    EXPECT_EQ(RunPngcheck(png), "");
  }
}

// Every zlib level gives the same image; a level zlib does not know is an error, never a
// broken file.
TEST(TPngWriterTest, EveryLevelInflatesToTheSameImage) {
  const std::vector<uint8_t> pixels = Image(747, 120, 5);
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE(level);
    TDecodedPng decoded;
    ASSERT_EQ(DecodePng(TPngWriter(level).Write(747, 120, 3, pixels.data()), decoded), "");
    EXPECT_EQ(decoded.pixels, pixels);
  }
  EXPECT_THROW(TPngWriter(10).Write(747, 120, 3, pixels.data()), TException);
}

// Writers on several threads share only the constant CRC table.
TEST(TPngWriterTest, WritersOnSeveralThreadsGiveTheSameFile) {
  const std::vector<uint8_t> pixels = Image(64, 32, 7);
  const std::vector<uint8_t> expected = TPngWriter().Write(64, 32, 3, pixels.data());
  std::vector<std::vector<uint8_t>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] { result = TPngWriter().Write(64, 32, 3, pixels.data()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace ov
