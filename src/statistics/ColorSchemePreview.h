// The colour preview of a report template: a fixed 747 x 120 chart of four series of ten
// sample points each over one day, drawn in the template's colours. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "model/TReportColorScheme.h"

namespace ov {

class TBitmapFont;

// The PNG file of the preview; font may be null (no texts).
std::vector<uint8_t> DrawColorSchemePreview(const TReportColorScheme& scheme,
                                            const TBitmapFont* font);

}  // namespace ov
