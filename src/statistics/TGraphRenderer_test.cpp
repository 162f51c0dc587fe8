#include "statistics/TGraphRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "foundation/TMemoryFile.h"
#include "statistics/TBitmapFont.h"
#include "testing/PngTestSupport.h"
#include "testing/TTimeZoneGuard.h"

namespace ov {
namespace {

constexpr int64_t kStart = 1700000000;
constexpr int64_t kHour = 3600;

// Nine colours that differ from each other and from white.
TReportColorScheme DistinctScheme() {
  TReportColorScheme scheme;
  for (int i = 0; i < TReportColorScheme::kColorCount; ++i) {
    scheme.SetColor(i, TColor{static_cast<uint8_t>(10 + 20 * i), 100,
                              static_cast<uint8_t>(200 - 10 * i), 255});
  }
  return scheme;
}

const TBitmapFont& ShippedFont() {
  static const TBitmapFont* font = [] {
    auto* loaded = new TBitmapFont();
    loaded->Load(OV_FONT_FILE);
    return loaded;
  }();
  return *font;
}

class TGraphRendererTest : public testing::Test {
 protected:
  TGraphRendererTest() : m_scheme(DistinctScheme()) {}

  // A chart of the given size over one hour from kStart, in the distinct colours.
  void MakeChart(uint32_t width, uint32_t height, bool font = true) {
    m_renderer.SetFont(font ? &ShippedFont() : nullptr);
    m_renderer.SetColorScheme(&m_scheme);
    m_renderer.SetSize(width, height);
    m_renderer.SetPeriodStart(kStart);
    m_renderer.SetPeriodEnd(kStart + kHour);
  }

  TColor Pixel(int x, int y) const {
    const std::vector<uint8_t>& p = m_renderer.GetPixels();
    const size_t at = (size_t(y) * static_cast<size_t>(m_renderer.GetWidth()) + x) * 3;
    return TColor{p[at], p[at + 1], p[at + 2], 255};
  }
  TColor Colour(int index) const {
    TColor colour = m_scheme.GetColor(index);
    colour.alpha = 255;
    return colour;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& drawn : m_renderer.GetDrawnTexts()) texts.push_back(drawn.text.Str());
    return texts;
  }

  // The PNG of the chart reads back to the renderer's pixels and passes pngcheck.
  void ExpectValidPng() const {
    const std::vector<uint8_t> png = m_renderer.WritePng();
    TDecodedPng decoded;
    ASSERT_EQ(DecodePng(png, decoded), "");
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(m_renderer.GetWidth()));
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(m_renderer.GetHeight()));
    EXPECT_EQ(decoded.pixels, m_renderer.GetPixels());
    EXPECT_EQ(RunPngcheck(png), "");
  }

  TReportColorScheme m_scheme;
  TGraphRenderer m_renderer;
};

TEST_F(TGraphRendererTest, ValueTextsFollowTheRange) {
  static const struct {
    double min;
    double max;
    const char* title1;
    const char* title2;
    const char* title3;
    std::vector<std::string> labels;
  } kCases[] = {
      {0, 250, "0", "250", "", {"250", "200", "150", "100", "50", "0"}},
      {0, 100000, "0", "10000", "xE+01", {"10000", "8000", "6000", "4000", "2000", "0"}},
      {0, 2000000, "0", "20000", "xE+02", {"20000", "16000", "12000", "8000", "4000", "0"}},
      {0, 0.5, "0.00", "0.50", "", {"0.50", "0.40", "0.30", "0.20", "0.10", "0.00"}},
      {0, 100, "0.00", "100.00", "", {"100.00", "80.00", "60.00", "40.00", "20.00", "0.00"}},
      // A row value of 0.004 (or -0.004) is labelled 0.
      {0.004, 500.004, "0", "500", "", {"500", "400", "300", "200", "100", "0"}},
      {-0.004, 499.996, "-0", "500", "", {"500", "400", "300", "200", "100", "0"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.max);
    m_renderer = TGraphRenderer();
    MakeChart(400, 200);
    m_renderer.SetValueMin(c.min);
    m_renderer.SetValueMax(c.max);
    m_renderer.AddSeries(false);
    m_renderer.AddPoint(kStart + 60, c.max / 2);
    m_renderer.Draw();
    EXPECT_EQ(m_renderer.GetTitle1().Str(), c.title1);
    EXPECT_EQ(m_renderer.GetTitle2().Str(), c.title2);
    EXPECT_EQ(m_renderer.GetTitle3().Str(), c.title3);
    EXPECT_EQ(m_renderer.GetResultText(2).Str(), c.title3);
    std::vector<std::string> texts = Texts();
    texts.resize(std::min(texts.size(), c.labels.size()));
    EXPECT_EQ(texts, c.labels);
  }
}

TEST_F(TGraphRendererTest, ValueLabelsReplaceRowsFromTheTop) {
  static const struct {
    uint16_t gridLines;
    std::vector<TString> labels;
    std::vector<std::string> drawn;
  } kCases[] = {
      {1, {"Alarm", "Ok"}, {"Alarm", "Ok"}},
      {4, {"Alarm", "", "Ok"}, {"Alarm", "2.50", "Ok", "1.50", "1.00"}},
      // Zero grid lines count as one.
      {0, {}, {"3.00", "1.00"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.gridLines);
    m_renderer = TGraphRenderer();
    m_renderer.SetGridLines(c.gridLines);
    MakeChart(300, 100);
    m_renderer.SetValueMin(1.0);
    m_renderer.SetValueMax(3.0);
    TPtrArray<TString> labels;
    for (const TString& label : c.labels) labels.Add(label);
    m_renderer.SetValueLabels(labels);
    m_renderer.AddSeries(true);
    m_renderer.AddPoint(kStart + 60, 1.0);
    m_renderer.Draw();
    std::vector<std::string> texts = Texts();
    texts.resize(std::min(texts.size(), c.drawn.size()));
    EXPECT_EQ(texts, c.drawn);
  }
}

// Whatever range and rows were set before, a status chart's axis has its two states only.
TEST_F(TGraphRendererTest, StatusAxisShowsItsTwoStatesOnly) {
  static const struct {
    const char* name;
    double min;
    double max;
    uint16_t gridLines;
  } kCases[] = {
      {"the renderer's defaults", -10000.0, -10000.0, 5},
      {"a parameter's range and rows", 0.0, 250.0, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_renderer = TGraphRenderer();
    m_renderer.SetGridLines(c.gridLines);
    MakeChart(300, 100);
    m_renderer.SetValueMin(c.min);
    m_renderer.SetValueMax(c.max);
    m_renderer.SetStatusAxis();
    m_renderer.AddSeries(true);
    m_renderer.AddPoint(kStart + 60, 1.0);
    m_renderer.AddPoint(kStart + 120, 3.0);
    m_renderer.Draw();
    const auto& drawn = m_renderer.GetDrawnTexts();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text.Str(), "Alarm");
    EXPECT_EQ(drawn[1].text.Str(), "Ok");
    // No numbered row between them: the rest are the time labels, all on the one line below.
    for (size_t i = 3; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].y, drawn[2].y) << drawn[i].text.Str();
    }
  }
}

TEST_F(TGraphRendererTest, TimeLabelsOfEachLayout) {
  const TTimeZoneGuard zone("UTC");
  static const struct {
    const char* name;
    uint32_t layout;
    int32_t days;
    int64_t span;
    std::vector<std::string> first;
    size_t count;
  } kCases[] = {
      {"period", 0, 0, 10 * kHour, {"22:13", "23:13", "00:13"}, 10},
      {"day", 1, 0, 24 * kHour, {"00", "01", "02"}, 24},
      {"week", 2, 0, 7 * 24 * kHour, {"Mon", "Tue", "Wed"}, 7},
      {"month", 3, 30, 30 * 24 * kHour, {"01", "02", "03"}, 30},
      {"month without days draws as period", 3, 0, 10 * kHour, {"22:13", "23:13"}, 10},
      {"unused layout 5 draws as period", 5, 0, 10 * kHour, {"22:13", "23:13"}, 10},
      {"twelve hours", 7, 0, 12 * kHour, {"22:13", "23:13", "00:13"}, 12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_renderer = TGraphRenderer();
    m_renderer.SetTimeAxisLayout(c.layout);
    m_renderer.SetPeriodDays(c.days);
    MakeChart(747, 120);
    m_renderer.SetPeriodEnd(kStart + c.span);
    m_renderer.Draw();  // no samples: the time axis and "No data available"
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), c.count + 1);
    EXPECT_EQ(texts.back(), "No data available");
    texts.resize(c.first.size());
    EXPECT_EQ(texts, c.first);
  }
}

TEST_F(TGraphRendererTest, LabelNearTheRightEdgeIsMovedIn) {
  m_renderer.SetTimeAxisLayout(TGraphRenderer::kLayoutDay);
  MakeChart(200, 80);
  m_renderer.SetPeriodEnd(kStart + 24 * kHour);
  m_renderer.Draw();
  const auto& texts = m_renderer.GetDrawnTexts();
  ASSERT_EQ(texts.size(), 25u);
  const auto& last = texts[23];
  EXPECT_EQ(last.text.Str(), "23");
  const int charWidth = static_cast<int>(ShippedFont().GetTextWidth("W"));
  // It ends on the last column instead of running past it.
  EXPECT_EQ(last.x, 200 - 1 - 2 * charWidth + 1);
  EXPECT_EQ(last.y, static_cast<int>(24 - 2.5 * ShippedFont().GetTextHeight("W")));
  EXPECT_EQ(texts[0].x, 49);
}

TEST_F(TGraphRendererTest, SamplesAtTheEndsOfThePeriodReachTheEdgesOfThePlot) {
  MakeChart(300, 100);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(100.0);
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart, 50.0);
  m_renderer.AddPoint(kStart + kHour, 50.0);
  m_renderer.AddPoint(kStart - 1, 90.0);  // before the period: dropped
  m_renderer.Draw();
  const int row = static_cast<int>(std::floor(100 - 50.0 * (100 - 24 - 1) / 100.0 - 1));
  EXPECT_EQ(Pixel(48, row), Colour(3));
  EXPECT_EQ(Pixel(299, row), Colour(3));
  EXPECT_EQ(Pixel(299, 98), Colour(3));  // filled down to the bottom
  EXPECT_EQ(Pixel(150, row - 10), Colour(1));
  EXPECT_EQ(m_renderer.GetTitle2().Str(), "100.00");
  ExpectValidPng();
}

TEST_F(TGraphRendererTest, FailedColumnIsAGap) {
  MakeChart(300, 100, false);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(10.0);
  m_renderer.SetFill(false);
  m_renderer.AddSeries(false);
  // One sample a column (252 columns over the hour); column 100 holds 5, 7 and a failure.
  const double secondsPerColumn = 3600.0 / 251.0;
  for (int column = 0; column <= 251; ++column) {
    const auto t = kStart + static_cast<int64_t>(std::ceil(column * secondsPerColumn));
    if (column == 100) {
      m_renderer.AddPoint(t, 5.0);
      m_renderer.AddPoint(t, 7.0);
      m_renderer.AddLineBreak(t);
    } else {
      m_renderer.AddPoint(t, 6.0);
    }
  }
  m_renderer.Draw();
  auto seriesPixels = [&](int x) {
    int count = 0;
    for (int y = 24; y < 100; ++y) count += Pixel(x, y) == Colour(3) ? 1 : 0;
    return count;
  };
  EXPECT_GT(seriesPixels(48 + 98), 0);
  EXPECT_EQ(seriesPixels(48 + 100), 0);
  EXPECT_GT(seriesPixels(48 + 102), 0);
  ExpectValidPng();
}

TEST_F(TGraphRendererTest, ImageMapHoldsAtMostTwelveAreasOfSixPixels) {
  const TTimeZoneGuard zone("UTC");
  m_renderer.SetShowExtremes(true);
  MakeChart(400, 150);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(100.0);
  m_renderer.SetUnit("ms");
  m_renderer.AddSeries(false);
  for (int i = 0; i < 300; ++i) {
    m_renderer.AddPoint(kStart + 100 + i * 10, 50.0 + 30.0 * std::sin(i / 7.0));
  }
  m_renderer.Draw();
  const std::string map = m_renderer.GetAreaText().Str();
  const std::regex area(
      "<area shape=\"RECT\" coords=\"(\\d+),(\\d+),(\\d+),(\\d+)\" "
      "title=\"2023-11-1[45]@\\d\\d:\\d\\d \\(\\d+\\.\\d\\d ms\\)\" NOHREF>\n");
  int areas = 0;
  for (auto it = std::sregex_iterator(map.begin(), map.end(), area); it != std::sregex_iterator();
       ++it) {
    ++areas;
    const std::smatch& m = *it;
    EXPECT_EQ(std::stoi(m[3]) - std::stoi(m[1]), 6) << m[0];
    EXPECT_EQ(std::stoi(m[4]) - std::stoi(m[2]), 6) << m[0];
  }
  EXPECT_EQ(areas, 12);
  EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 12);
  // The markers are drawn in colour 7.
  const std::smatch first = *std::sregex_iterator(map.begin(), map.end(), area);
  EXPECT_EQ(Pixel(std::stoi(first[1]) + 2, std::stoi(first[2]) + 2), Colour(7));
  ExpectValidPng();
}

TEST_F(TGraphRendererTest, UnitIsEscapedInTheImageMap) {
  m_renderer.SetShowExtremes(true);
  MakeChart(200, 80);
  m_renderer.SetUnit("\"><b>");
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart + 60, 3.0);
  m_renderer.Draw();
  const std::string map = m_renderer.GetAreaText().Str();
  EXPECT_NE(map.find("(3.00 &quot;&gt;&lt;b&gt;)"), std::string::npos) << map;
  EXPECT_EQ(map.find("<b>"), std::string::npos);
}

TEST_F(TGraphRendererTest, MarkerLineIsRedAtItsValue) {
  MakeChart(300, 100);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(100.0);
  m_renderer.SetMarkerLine1(80.0);
  m_renderer.SetMarkerLine2(250.0);  // above the plot: not drawn
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart + 60, 10.0);
  m_renderer.Draw();
  const int row = static_cast<int>(std::floor(100 - 80.0 * 0.75 - 1));
  EXPECT_EQ(Pixel(100, row), (TColor{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(299, row), (TColor{255, 0, 0, 255}));
}

TEST_F(TGraphRendererTest, WithoutAxisLabelsThePlotCoversTheImage) {
  m_renderer.ShowAxisLabels(false);
  MakeChart(120, 60);
  EXPECT_EQ(m_renderer.GetLeftMargin(), 0.0);
  EXPECT_EQ(m_renderer.GetTopMargin(), 0.0);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(10.0);
  m_renderer.SetMarkerLine1(5.0);
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart + 1800, 4.0);
  m_renderer.Draw();
  EXPECT_TRUE(m_renderer.GetDrawnTexts().empty());
  EXPECT_EQ(m_renderer.GetTitle2().Str(), "10.00");  // the value texts are still made
  int others = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) {
      const TColor c = Pixel(x, y);
      if (!(c == Colour(1)) && !(c == Colour(3))) ++others;
    }
  }
  EXPECT_EQ(others, 0);  // no band, grid, label or marker line
  EXPECT_EQ(Pixel(0, 30), Colour(1));
  ExpectValidPng();
}

TEST_F(TGraphRendererTest, WithoutAFontNoTextIsDrawn) {
  MakeChart(300, 100, false);
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart + 60, 0.0);
  m_renderer.AddPoint(kStart + 120, 100000.0);
  m_renderer.Draw();
  EXPECT_TRUE(m_renderer.GetDrawnTexts().empty());
  EXPECT_EQ(m_renderer.GetTitle3().Str(), "xE+01");
  int textPixels = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 300; ++x) textPixels += Pixel(x, y) == Colour(8) ? 1 : 0;
  }
  EXPECT_EQ(textPixels, 0);
  ExpectValidPng();
}

TEST_F(TGraphRendererTest, EmptyChartsSayNoDataOrShowTheGridOnly) {
  static const struct {
    const char* name;
    bool failure;
    bool noData;
  } kCases[] = {{"no samples", false, true}, {"all samples failed", true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_renderer = TGraphRenderer();
    MakeChart(300, 100);
    m_renderer.AddSeries(false);
    if (c.failure) m_renderer.AddLineBreak(kStart + 60);
    m_renderer.Draw();
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts.size(), 10u + (c.noData ? 1 : 0));  // the time labels, no value labels
    EXPECT_EQ(!texts.empty() && texts.back() == "No data available", c.noData);
    EXPECT_EQ(m_renderer.GetTitle1().Str(), "");
    EXPECT_EQ(m_renderer.GetTitle2().Str(), "");
    EXPECT_EQ(m_renderer.GetTitle3().Str(), "");
    ExpectValidPng();
  }
}

TEST_F(TGraphRendererTest, SizeIsLimited) {
  static const struct {
    uint32_t width;
    uint32_t height;
    double drawnWidth;
    double drawnHeight;
  } kCases[] = {{0, 0, 1, 1}, {5000, 3, 4096, 3}, {2, 5000, 2, 4096}, {4096, 4096, 4096, 4096}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    m_renderer = TGraphRenderer();
    MakeChart(c.width, c.height);
    EXPECT_EQ(m_renderer.GetWidth(), c.drawnWidth);
    EXPECT_EQ(m_renderer.GetHeight(), c.drawnHeight);
    m_renderer.AddSeries(false);
    m_renderer.AddPoint(kStart + 60, 1.0);
    m_renderer.AddPoint(kStart + kHour, 2.0);
    m_renderer.Draw();
    EXPECT_EQ(m_renderer.GetPixels().size(), size_t(c.drawnWidth * c.drawnHeight * 3));
    ExpectValidPng();
  }
}

// Values that are not numbers or beyond any range are drawn without undefined conversions
// (the sanitizer build checks).
TEST_F(TGraphRendererTest, NotANumberAndHugeValuesAreClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  static const struct {
    const char* name;
    std::vector<double> values;
    double axisMin;
    double axisMax;
    double marker;
  } kCases[] = {
      {"not a number", {nan, 1.0, nan}, TGraphRenderer::kNotSet, TGraphRenderer::kNotSet, nan},
      {"infinite", {inf, -inf, 3.0}, TGraphRenderer::kNotSet, TGraphRenderer::kNotSet, inf},
      {"huge", {1e308, -1e308, 0.0}, TGraphRenderer::kNotSet, TGraphRenderer::kNotSet, 1e300},
      {"axis not a number", {1.0, 2.0}, nan, nan, 1.5},
      {"axis huge", {1.0, 2.0}, -1e300, 1e300, -1e300},
  };
  for (const bool fill : {true, false}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      m_renderer = TGraphRenderer();
      m_renderer.SetShowExtremes(true);
      m_renderer.SetFill(fill);
      m_renderer.SetDrawMinimum(true);
      m_renderer.SetDrawMaximum(true);
      MakeChart(200, 80);
      m_renderer.SetValueMin(c.axisMin);
      m_renderer.SetValueMax(c.axisMax);
      m_renderer.SetMarkerLine1(c.marker);
      m_renderer.AddSeries(false);
      for (size_t i = 0; i < c.values.size(); ++i) {
        m_renderer.AddPoint(kStart + 60 + static_cast<int64_t>(i) * 600, c.values[i]);
      }
      m_renderer.Draw();
      TGraphSeries& series = *m_renderer.AddSeries();
      TString average, minimum, maximum;
      series.GetSummaryTexts(average, minimum, maximum);
      ExpectValidPng();
    }
  }
}

TEST_F(TGraphRendererTest, AtMostFourSeriesAreDrawn) {
  MakeChart(300, 100, false);
  m_renderer.SetValueMin(0.0);
  m_renderer.SetValueMax(100.0);
  for (int s = 0; s < 5; ++s) m_renderer.AddSeries(false);
  // Only the fifth series has samples: it counts as data but is not drawn.
  m_renderer.AddPoint(kStart + 1800, 50.0);
  m_renderer.Draw();
  for (int x = 49; x < 300; ++x) {
    for (int y = 25; y < 100; ++y) {
      ASSERT_FALSE(Pixel(x, y) == Colour(7)) << x << "," << y;  // the fifth colour would be 7
    }
  }
  EXPECT_EQ(m_renderer.GetTitle2().Str(), "100.00");
}

TEST_F(TGraphRendererTest, InterfaceWritesThePngIntoAFile) {
  MakeChart(100, 50);
  m_renderer.AddSeries(false);
  m_renderer.AddPoint(kStart + 60, 2.0);
  m_renderer.Draw();
  TMemoryFile file;
  m_renderer.WritePng(file);
  EXPECT_EQ(file.GetData(), m_renderer.WritePng());
  EXPECT_EQ(m_renderer.GetResultText(0).Str(), "2.00");
  EXPECT_EQ(m_renderer.GetResultText(1).Str(), "2.00");
  EXPECT_EQ(m_renderer.GetResultText(3).Str(), "");
}

}  // namespace
}  // namespace ov
