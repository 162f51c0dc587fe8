// TPngWriter: turns an uncompressed 8-bit pixel buffer into a complete PNG file in memory (one
// IDAT chunk, filter type "none" on every row, zlib's deflate). A plain object without state;
// writers on several threads share only the constant CRC table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov {

class TPngWriter {
 public:
  // The deflate level of the charts, measured on the agent and report charts
  // (bench/Charts_bench.cpp writes them at every level): the smallest files of zlib's fast
  // levels 1-3; from level 4 on, lazy matching costs 1.5 to 20 times the time for files 4-40 %
  // smaller.
  static constexpr int kDefaultLevel = 3;

  // level: zlib's 0 (stored) to 9.
  explicit TPngWriter(int level = kDefaultLevel) : m_level(level) {}

  // The PNG file of an image of width x height pixels, rows from the top, bytesPerPixel bytes
  // each (3: colour type 2, truecolour RGB). Throws std::bad_alloc when zlib gets no memory,
  // TException for any other compressor failure.
  // REQUIRES: pixels holds width * height * bytesPerPixel bytes.
  std::vector<uint8_t> Write(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             const uint8_t* pixels) const;

  // The table-driven CRC-32 update (no pre- or post-inversion) and the complete CRC-32 as PNG
  // chunks carry it (start with all ones, invert at the end).
  static uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t length);
  static uint32_t Crc(const uint8_t* bytes, size_t length);

 private:
  int m_level;
};

}  // namespace ov
