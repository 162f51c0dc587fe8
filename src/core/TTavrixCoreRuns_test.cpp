// The built-in colour schemes of report graphs.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/TTavrixCore.h"

namespace ov {
namespace {

TEST(TTavrixCoreRunsTest, BuiltInColourSchemes) {
  static const struct {
    uint32_t id;
    uint32_t firstColour;  // packed 0xAARRGGBB
    uint32_t gridColour;
  } kCases[] = {{1, 0xFFD1E1ED, 0xFF3288FA}, {2, 0xFFA0A0A0, 0xFF000000},
                {3, 0xFF9CB6C6, 0xFF000000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const TReportColorScheme* scheme = TTavrixCore::FindReportColorScheme(c.id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->GetId(), c.id);
    EXPECT_EQ(scheme->GetColor(0).ToPacked(), c.firstColour);
    EXPECT_EQ(scheme->GetColor(2).ToPacked(), c.gridColour);
  }
  for (uint32_t id : {0u, 4u, 99u, 0xFFFFFFFFu}) {
    EXPECT_EQ(TTavrixCore::FindReportColorScheme(id), nullptr) << id;
  }
}

}  // namespace
}  // namespace ov
