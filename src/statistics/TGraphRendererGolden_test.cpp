// The charts of GoldenCharts.cpp compared, pixel for pixel, with the pictures under testdata/.
// After a deliberate change of the drawing: build ov_golden_charts, run it with the shipped
// font.kfv and testdata/, look at every picture, and commit them.
#include <gtest/gtest.h>

#include <filesystem>

#include "statistics/GoldenCharts.h"
#include "statistics/TBitmapFont.h"
#include "testing/PngTestSupport.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

TEST(TGraphRendererGoldenTest, ChartsMatchTheirPictures) {
  const TTimeZoneGuard zone("UTC");
  TBitmapFont font;
  font.Load(OV_FONT_FILE);
  const std::vector<TGoldenChart> charts = DrawGoldenCharts(font);
  ASSERT_EQ(charts.size(), 8u);
  for (const TGoldenChart& chart : charts) {
    SCOPED_TRACE(chart.name);
    // From the source folder: the test must pass whatever folder it is started in.
    const std::string path = OV_SOURCE_DIR + "/testdata/" + chart.name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    TDecodedPng expected;
    ASSERT_EQ(DecodePng(testfiles::ReadBytes(path), expected), "");
    TDecodedPng drawn;
    ASSERT_EQ(DecodePng(chart.png, drawn), "");
    EXPECT_EQ(drawn.width, expected.width);
    EXPECT_EQ(drawn.height, expected.height);
    EXPECT_TRUE(drawn.pixels == expected.pixels);
    EXPECT_EQ(RunPngcheck(chart.png), "");
  }
}

}  // namespace
}  // namespace ov
