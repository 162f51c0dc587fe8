// The built-in colour schemes of report graphs.
#include <array>

#include "core/TTavrixCore.h"

namespace ov {

const TReportColorScheme* TTavrixCore::FindReportColorScheme(uint32_t id) {
  static const std::array<TReportColorScheme, 3> kSchemes = [] {
    std::array<TReportColorScheme, 3> schemes;
    for (uint32_t n = 0; n < schemes.size(); ++n) {
      TReportColorScheme::BuiltIn(TReportColorScheme::kFirstBuiltIn + n, schemes[n]);
    }
    return schemes;
  }();
  for (const TReportColorScheme& scheme : kSchemes) {
    if (scheme.GetId() == id) return &scheme;
  }
  return nullptr;
}

}  // namespace ov
