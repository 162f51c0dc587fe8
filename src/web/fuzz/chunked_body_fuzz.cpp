// Feeds arbitrary bytes to the chunked-body reader the test clients and benchmarks read the
// server's pages with, whole and in random-sized pieces: both must agree, and a body read
// must come back the same when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/ChunkedBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  ov::TChunkedReader whole;
  std::string body;
  const size_t used = whole.Feed(input, &body);
  ov::TChunkedReader pieces;
  std::string body2;
  size_t used2 = 0;
  for (size_t pos = 0;
       pos < input.size() && pieces.GetState() == ov::TChunkedReader::TState::kReading;
       pos += piece) {
    used2 += pieces.Feed(input.substr(pos, piece), &body2);
  }
  if (pieces.GetState() != whole.GetState()) std::abort();
  if (whole.IsMalformed()) return 0;
  if (body != body2 || used != used2 || whole.GetBodySize() != body.size()) std::abort();
  if (whole.IsDone()) {
    std::string again;
    ov::AppendChunk(again, body);
    again += ov::kLastChunk;
    ov::TChunkedReader check;
    std::string body3;
    if (check.Feed(again, &body3) != again.size() || !check.IsDone() || body3 != body) {
      std::abort();
    }
  }
  return 0;
}
