// What the chart benchmarks share: the agent chart they draw (747 x 120, the last 12 hours of
// 720 samples, extremes marked), and the charts' PNG writer as it was before zlib (Crypto++'s
// zlib compressor at level 8 with a 16 KiB window over rows of filter type "none"), kept only
// as the reference the benchmarks measure the writer against, in the same run.
#pragma once

#include <cryptopp/filters.h>
#include <cryptopp/zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/TReportColorScheme.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TGraphRenderer.h"
#include "statistics/TPngWriter.h"

namespace ov::bench {

// The agent chart as the agent page draws it; `variant` shifts the series' wave a little.
inline std::unique_ptr<TGraphRenderer> DrawAgentChart(const TBitmapFont& font, int variant = 0) {
  constexpr int64_t kStart = 1700000000;
  TReportColorScheme scheme;
  TReportColorScheme::BuiltIn(1, scheme);
  auto renderer = std::make_unique<TGraphRenderer>();
  renderer->SetFont(&font);
  renderer->SetTimeAxisLayout(TGraphRenderer::kLayoutTwelveHours);
  renderer->SetShowExtremes(true);
  renderer->SetSize(747, 120);
  renderer->SetColors(scheme);
  renderer->SetUnit("ms");
  renderer->SetPeriodStart(kStart);
  renderer->SetPeriodEnd(kStart + 43200);
  renderer->AddSeries(false);
  for (int i = 0; i < 720; ++i) {
    renderer->AddPoint(kStart + 60 * i,
                       120.0 + 60.0 * std::sin(i / (45.0 + variant)) + (i % 7) * 4.0);
  }
  renderer->Draw();
  return renderer;
}

inline void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutPngChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                        size_t length) {
  PutBigEndian32(out, static_cast<uint32_t>(length));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  PutBigEndian32(out, TPngWriter::Crc(out.data() + typeAt, 4 + length));
}

// REQUIRES: pixels holds width * height * 3 bytes (truecolour RGB).
inline std::vector<uint8_t> PreviousPngWrite(uint32_t width, uint32_t height,
                                             const uint8_t* pixels) {
  const size_t rowBytes = size_t{width} * 3;
  std::string compressed;
  {
    CryptoPP::ZlibCompressor zlib(new CryptoPP::StringSink(compressed), 8, 14, true);
    std::vector<uint8_t> row(rowBytes + 1, 0);
    for (uint32_t y = 0; y < height; ++y) {
      row[0] = 0;
      std::copy_n(pixels + y * rowBytes, rowBytes, row.begin() + 1);
      zlib.Put(row.data(), row.size());
    }
    zlib.MessageEnd();
  }
  uint8_t header[13] = {};
  const uint32_t size[2] = {width, height};
  for (int i = 0; i < 2; ++i) {
    for (int b = 0; b < 4; ++b) header[i * 4 + b] = static_cast<uint8_t>(size[i] >> (24 - 8 * b));
  }
  header[8] = 8;
  header[9] = 2;
  static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  PutPngChunk(png, "IHDR", header, sizeof header);
  PutPngChunk(png, "IDAT", reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size());
  PutPngChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace ov::bench
