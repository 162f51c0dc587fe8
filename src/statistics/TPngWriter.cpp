#include "statistics/TPngWriter.h"

#include <array>
#include <string>

#include <cryptopp/filters.h>
#include <cryptopp/zlib.h>

namespace ov {

namespace {

// Built at compile time: a table that every writer refilled would be written by several
// report threads at once.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr unsigned kDeflateLevel = 8;
constexpr unsigned kLog2Window = 14;

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Length, type, data, then the CRC over type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
              size_t length) {
  PutU32(out, static_cast<uint32_t>(length));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  PutU32(out, TPngWriter::Crc(out.data() + typeAt, 4 + length));
}

}  // namespace

uint32_t TPngWriter::UpdateCrc(uint32_t crc, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

uint32_t TPngWriter::Crc(const uint8_t* bytes, size_t length) {
  return UpdateCrc(0xFFFFFFFFu, bytes, length) ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> TPngWriter::Write(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                       const uint8_t* pixels) const {
  const size_t rowBytes = size_t{width} * bytesPerPixel;
  std::string compressed;
  {
    CryptoPP::ZlibCompressor zlib(new CryptoPP::StringSink(compressed), kDeflateLevel,
                                  kLog2Window, true);
    std::vector<uint8_t> row(rowBytes + 1, 0);
    for (uint32_t y = 0; y < height; ++y) {
      row[0] = 0;  // filter type "none"
      if (rowBytes > 0) std::copy_n(pixels + y * rowBytes, rowBytes, row.begin() + 1);
      zlib.Put(row.data(), row.size());
    }
    zlib.MessageEnd();
  }

  uint8_t header[13] = {};
  const uint32_t size[2] = {width, height};
  for (int i = 0; i < 2; ++i) {
    header[i * 4 + 0] = static_cast<uint8_t>(size[i] >> 24);
    header[i * 4 + 1] = static_cast<uint8_t>(size[i] >> 16);
    header[i * 4 + 2] = static_cast<uint8_t>(size[i] >> 8);
    header[i * 4 + 3] = static_cast<uint8_t>(size[i]);
  }
  header[8] = 8;   // bit depth
  header[9] = 2;   // colour type: truecolour
  header[10] = 0;  // compression: deflate
  header[11] = 0;  // filter method 0
  header[12] = 0;  // no interlace

  std::vector<uint8_t> png;
  png.reserve(sizeof kSignature + 25 + 12 + compressed.size() + 12);
  png.insert(png.end(), kSignature, kSignature + sizeof kSignature);
  PutChunk(png, "IHDR", header, sizeof header);
  PutChunk(png, "IDAT", reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size());
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace ov
