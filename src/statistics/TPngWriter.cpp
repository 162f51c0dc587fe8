#include "statistics/TPngWriter.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <new>

#include "foundation/TException.h"
#include "foundation/TString.h"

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
// zlib's defaults: the largest window finds the repeats of a chart's rows.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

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
  const size_t rawBytes = (rowBytes + 1) * height;

  z_stream stream{};
  const int started = deflateInit2(&stream, m_level, Z_DEFLATED, kWindowBits, kMemLevel,
                                   Z_DEFAULT_STRATEGY);
  if (started == Z_MEM_ERROR) throw std::bad_alloc();
  if (started != Z_OK) {
    throw TException(TString::Formatted("Cannot start deflate at level %d", m_level), __FILE__,
                     __LINE__);
  }
  const std::unique_ptr<z_stream, int (*)(z_streamp)> ending(&stream, deflateEnd);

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
  // A chart deflates to a few per cent of its rows.
  png.reserve(sizeof kSignature + 25 + 12 + rawBytes / 16 + 12);
  png.insert(png.end(), kSignature, kSignature + sizeof kSignature);
  PutChunk(png, "IHDR", header, sizeof header);
  const size_t idatAt = png.size();
  PutU32(png, 0);
  png.insert(png.end(), {'I', 'D', 'A', 'T'});
  const size_t dataAt = png.size();

  // Each row is its filter byte ("none") and the row as it is, handed to zlib without a copy;
  // the output goes through a small buffer (room for the whole bound would be cleared first).
  uint8_t filter = 0;
  uint8_t area[16384];
  int result = Z_OK;
  auto feed = [&](const uint8_t* bytes, size_t length, int flush) {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(length);
    do {
      stream.next_out = area;
      stream.avail_out = sizeof area;
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) {
        throw TException(TString::Formatted("Deflate failed (%d)", result), __FILE__, __LINE__);
      }
      png.insert(png.end(), area, area + (sizeof area - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  for (uint32_t y = 0; y < height; ++y) {
    feed(&filter, 1, Z_NO_FLUSH);
    if (rowBytes > 0) feed(pixels + y * rowBytes, rowBytes, Z_NO_FLUSH);
  }
  feed(nullptr, 0, Z_FINISH);
  if (result != Z_STREAM_END || stream.avail_in != 0) {
    throw TException(TString::Formatted("Deflate did not finish (%d)", result), __FILE__,
                     __LINE__);
  }
  const size_t compressed = png.size() - dataAt;
  for (int i = 0; i < 4; ++i) {
    png[idatAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(compressed) >> (24 - 8 * i));
  }
  PutU32(png, Crc(png.data() + dataAt - 4, 4 + compressed));
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace ov
