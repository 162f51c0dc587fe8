// Test support: the charts whose pictures are kept under testdata/ (one per time-axis layout,
// a status chart, four filled series with extremes and a marker line, a template preview).
// Drawn with fixed data; the caller pins the time zone to UTC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

class TBitmapFont;

struct TGoldenChart {
  std::string name;  // file name under testdata/
  std::vector<uint8_t> png;
};

std::vector<TGoldenChart> DrawGoldenCharts(const TBitmapFont& font);

}  // namespace ov
