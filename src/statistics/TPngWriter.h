// TPngWriter: turns an uncompressed 8-bit pixel buffer into a complete PNG file in memory (one
// IDAT chunk, no filtering, zlib level 8 with a 16 KiB window). A plain object without state;
// writers on several threads share only the constant CRC table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov {

class TPngWriter {
 public:
  TPngWriter() = default;

  // The PNG file of an image of width x height pixels, rows from the top, bytesPerPixel bytes
  // each (3: colour type 2, truecolour RGB). Throws what the compressor or an allocation throws.
  // REQUIRES: pixels holds width * height * bytesPerPixel bytes.
  std::vector<uint8_t> Write(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             const uint8_t* pixels) const;

  // The table-driven CRC-32 update (no pre- or post-inversion) and the complete CRC-32 as PNG
  // chunks carry it (start with all ones, invert at the end).
  static uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t length);
  static uint32_t Crc(const uint8_t* bytes, size_t length);
};

}  // namespace ov
