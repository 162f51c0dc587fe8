// Test support: reads a PNG file back with zlib's inflate (the writer only deflates), checks
// every chunk's CRC and unfilters the rows, and runs pngcheck over it.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "testing/TestFiles.h"

namespace ov {

struct TDecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
  std::vector<std::string> chunks;  // chunk types in order
  std::vector<uint8_t> inflated;    // the image data as stored (filter bytes included)
  std::vector<uint8_t> pixels;      // rows without their filter bytes
};

inline uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Empty on success, else what is wrong.
inline std::string DecodePng(const std::vector<uint8_t>& png, TDecodedPng& out) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    return "no PNG signature";
  }
  std::vector<uint8_t> idat;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = ReadBigEndian32(&png[at]);
    if (length > png.size() - at - 12) return "chunk past the end";
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const uint8_t* data = &png[at + 8];
    const uint32_t crc = ReadBigEndian32(&png[at + 8 + length]);
    const uLong expected = crc32(0L, &png[at + 4], length + 4);
    if (crc != expected) return "bad CRC in " + type;
    out.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      out.width = ReadBigEndian32(data);
      out.height = ReadBigEndian32(data + 4);
      out.bitDepth = data[8];
      out.colourType = data[9];
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    }
    at += 12 + length;
  }
  if (at != png.size()) return "bytes after the last chunk";
  const size_t rowBytes = size_t{out.width} * 3 + 1;
  out.inflated.resize(rowBytes * out.height + 1);
  uLongf size = out.inflated.size();
  if (uncompress(out.inflated.data(), &size, idat.data(), idat.size()) != Z_OK) {
    return "IDAT does not inflate";
  }
  out.inflated.resize(size);
  if (size != rowBytes * out.height) return "IDAT holds " + std::to_string(size) + " bytes";
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* row = &out.inflated[y * rowBytes];
    if (row[0] != 0) return "row filter " + std::to_string(row[0]);
    out.pixels.insert(out.pixels.end(), row + 1, row + rowBytes);
  }
  return "";
}

// Empty when pngcheck passes the file, else its output.
inline std::string RunPngcheck(const std::vector<uint8_t>& png) {
  testfiles::TempDir folder;
  const std::string path = folder.Path("chart.png");
  testfiles::WriteBytes(path, png);
  std::string output;
  const platform::Error error = platform::ChildProcess::Run({"pngcheck", path}, &output);
  if (!error) return "";
  return output + error.Text();
}

}  // namespace ov
