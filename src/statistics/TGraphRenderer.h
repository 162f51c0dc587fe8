// TGraphRenderer: draws time-series charts of statistics values into a pixel buffer of its own
// (24-bit RGB, rows from the top), writes their texts with the bitmap font, and hands the image
// to the PNG writer. Besides the image it gives three value texts (minimum, maximum, scale) and
// an HTML image map of the marked extremes. One renderer per image, used by one thread; the
// font and the colour scheme are borrowed, read-only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/IGraphRenderer.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TColor.h"
#include "model/TReportColorScheme.h"
#include "statistics/TGraphSeries.h"

namespace ov {

class TBitmapFont;

class TGraphRenderer : public IGraphRenderer {
 public:
  // -10000.0: an axis limit or marker line that is not set.
  static constexpr double kNotSet = -10000.0;
  static constexpr uint32_t kMaxSize = 4096;
  static constexpr int kMaxDrawnSeries = 4;
  static constexpr int kExtremeSlots = 6;
  // Time-axis layouts: a custom period (10 ticks with times), one day (24 hours), one week (7
  // days), one month (periodDays days), the last 12 hours (12 ticks with times).
  static constexpr uint32_t kLayoutPeriod = 0;
  static constexpr uint32_t kLayoutDay = 1;
  static constexpr uint32_t kLayoutWeek = 2;
  static constexpr uint32_t kLayoutMonth = 3;
  static constexpr uint32_t kLayoutTwelveHours = 7;

  TGraphRenderer() = default;

  // Configuration that callers set before SetSize.
  void SetFont(const TBitmapFont* font) { m_font = font; }
  // Borrowed; null selects the fallback colours.
  void SetColorScheme(const TReportColorScheme* scheme) {
    m_ownScheme.reset();
    m_colourScheme = scheme;
  }
  void SetTimeAxisLayout(uint32_t layout) { m_timeAxisLayout = layout; }
  void SetPeriodDays(int32_t days) { m_periodDays = days; }
  void SetGridLines(uint16_t lines) { m_gridLines = lines; }
  void SetOutlineBlack(bool on) { m_outlineBlack = on; }
  void SetShowExtremes(bool on) { m_showExtremes = on; }
  void SetFill(bool on) { m_fill = on; }
  void SetStripedFill(bool on) { m_stripedFill = on; }
  void SetDrawAverage(bool on) { m_drawAverage = on; }
  void SetDrawMinimum(bool on) { m_drawMinimum = on; }
  void SetDrawMaximum(bool on) { m_drawMaximum = on; }
  void SetDefaultRange(double value) { m_defaultRange = value; }

  // IGraphRenderer.
  // Width and height are limited to 1..4096 pixels; the image starts white.
  void SetSize(uint32_t width, uint32_t height) override;
  // Keeps a copy of the scheme.
  void SetColors(const TReportColorScheme& colors) override;
  void SetUnit(const TString& unit) override { m_unit = unit; }
  void SetValueMin(double value) override { m_axisMin = value; }
  void SetValueMax(double value) override { m_axisMax = value; }
  void SetThirdValue(double value) override { SetDefaultRange(value); }
  void SetMarkerLine1(double value) override { m_markerLine1 = value; }
  void SetMarkerLine2(double value) override { m_markerLine2 = value; }
  void ShowAxisLabels(bool show) override;
  void SetValueLabels(const TPtrArray<TString>& labels) override;
  void SetStatusAxis() override;
  void SetPeriodStart(int64_t time) override { m_periodStart = static_cast<double>(time); }
  void SetPeriodEnd(int64_t time) override { m_periodEnd = static_cast<double>(time); }
  // A series with a bucket per column (SetSize first).
  void AddSeries(bool statusSeries) override;
  // Into the series added last; nothing without one.
  void AddPoint(int64_t time, double value) override;
  void AddLineBreak(int64_t time) override;
  void Draw() override;
  // 0 to 2: the minimum, maximum and scale texts; the area text is the image map.
  TString GetResultText(int index) const override;
  TString GetAreaText() const override { return m_imageMap; }
  void WritePng(TMemoryFile& file) override;

  // Appends a default series; the pointer is valid until the next AddSeries.
  TGraphSeries* AddSeries();
  // The chart as a PNG file (after Draw).
  std::vector<uint8_t> WritePng() const;

  TString GetTitle1() const { return m_title1; }
  TString GetTitle2() const { return m_title2; }
  TString GetTitle3() const { return m_title3; }
  const TString& GetImageMap() const { return m_imageMap; }

  // The geometry AddPoint maps times with.
  double GetWidth() const { return m_width; }
  double GetHeight() const { return m_height; }
  double GetLeftMargin() const { return m_leftMargin; }
  double GetTopMargin() const { return m_topMargin; }
  double GetPeriodStart() const { return m_periodStart; }
  double GetPeriodEnd() const { return m_periodEnd; }
  double GetPlotWidth() const { return m_width - m_leftMargin - 1.0; }
  double GetPlotHeight() const { return m_height - m_topMargin - 1.0; }
  double GetVerticalScale() const { return m_verticalScale; }
  double GetMarkerLine1() const { return m_markerLine1; }

  // Every text drawn (with a font), in drawing order, with its top-left corner.
  struct TDrawnText {
    TString text;
    int x = 0;
    int y = 0;
  };
  const std::vector<TDrawnText>& GetDrawnTexts() const { return m_drawnTexts; }

  // The pixel buffer: width x height x 3 bytes, red, green, blue.
  const std::vector<uint8_t>& GetPixels() const { return m_pixels; }
  int GetSeriesCount() const { return static_cast<int>(m_series.size()); }
  const TGraphSeries& GetSeries(int index) const { return m_series[index]; }
  TGraphSeries& GetSeries(int index) { return m_series[index]; }

  // Drawing primitives; pixels outside the image are never written. A step n sets every n-th
  // pixel; fill also sets the pixels below down to the bottom of the image.
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const TColor& colour, int step,
                bool fill);
  void FillRect(int64_t x, int64_t y, int64_t w, int64_t h, const TColor& colour, int step);

 private:
  // One marked extreme: its value, marker rectangle and time.
  struct TExtreme {
    double value = 0.0;
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    int64_t time = 0;
    bool used = false;
  };
  struct TValueFormat {
    int decimals = 2;
    int scale = 0;
  };

  // The scheme in use: the copy SetColors keeps, else the borrowed one (or null).
  const TReportColorScheme* Scheme() const {
    return m_ownScheme ? &*m_ownScheme : m_colourScheme;
  }
  TColor Colour(int index) const;
  uint32_t TextColour() const { return Colour(8).ToPacked(); }
  static TValueFormat FormatFor(double range);
  static TString FormatValue(double value, const TValueFormat& format);
  // The row of a value on the vertical scale (unclamped).
  double ValueToY(double value) const;
  int IntWidth() const { return static_cast<int>(m_width); }
  int IntHeight() const { return static_cast<int>(m_height); }
  void SetPixel(int64_t x, int64_t y, const TColor& colour);
  // The pixels below (x, y) down to the bottom, in every column or only odd ones when striped.
  void FillBelow(int64_t x, int64_t y, const TColor& colour, bool striped);
  void DrawText(double x, double y, const TString& text, uint32_t colour);
  void DrawFrame(bool hasSamples, bool hasValue);
  void DrawTimeAxis(double textHeight, double charWidth);
  void DrawSeries(bool fill);
  void Offer(std::array<TExtreme, kExtremeSlots>& slots, const TExtreme& offer, bool maxima);
  void AddArea(const TExtreme& extreme);

  bool m_outlineBlack = false;
  std::vector<uint8_t> m_pixels;
  const TReportColorScheme* m_colourScheme = nullptr;
  std::optional<TReportColorScheme> m_ownScheme;
  uint32_t m_timeAxisLayout = kLayoutPeriod;
  TString m_title1;
  TString m_title2;
  TString m_title3;
  double m_width = 0.0;
  double m_height = 0.0;
  double m_leftMargin = 48.0;
  double m_topMargin = 24.0;
  uint16_t m_gridLines = 5;
  double m_valueMin = 0.0;
  double m_valueMax = 0.0;
  double m_timeMin = 0.0;
  double m_timeMax = 0.0;
  std::vector<TString> m_valueLabels;
  const TBitmapFont* m_font = nullptr;
  TString m_unit = "gb";
  std::vector<TGraphSeries> m_series;
  TString m_imageMap;
  double m_axisMax = kNotSet;
  double m_axisMin = kNotSet;
  double m_defaultRange = 0.0;
  double m_markerLine1 = kNotSet;
  double m_markerLine2 = kNotSet;
  double m_periodEnd = 0.0;
  double m_periodStart = 0.0;
  int32_t m_periodDays = 0;
  bool m_showAxes = true;
  bool m_showExtremes = false;
  bool m_fill = true;
  bool m_drawAverage = true;
  bool m_drawMinimum = false;
  bool m_drawMaximum = false;
  bool m_stripedFill = true;
  double m_verticalScale = 1.0;
  std::array<TExtreme, kExtremeSlots> m_maxima{};
  std::array<TExtreme, kExtremeSlots> m_minima{};
  std::vector<TDrawnText> m_drawnTexts;
};

}  // namespace ov
