#include "statistics/TGraphRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Escaping.h"
#include "foundation/TMemoryFile.h"
#include "foundation/TTime.h"
#include "statistics/TBitmapFont.h"
#include "statistics/TPngWriter.h"

namespace ov {

namespace {

// Coordinates beyond this are far outside any image; limiting them keeps every conversion
// defined and every loop short.
constexpr double kCoordinateLimit = 4.0 * TGraphRenderer::kMaxSize;
// Times are limited far beyond any date, so tick arithmetic cannot overflow.
constexpr double kTimeLimit = 1e14;

// Truncation toward zero of a value limited to +-limit; NaN gives 0.
int64_t Trunc(double value, double limit = kCoordinateLimit) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::min(std::max(value, -limit), limit));
}

int64_t Floor(double value) { return Trunc(std::floor(value)); }

// Limits a row to top..bottom; NaN lands on the bottom.
double LimitRow(double y, double top, double bottom) {
  if (std::isnan(y)) return bottom;
  return std::min(std::max(y, top), bottom);
}

// The first position from `from` in steps of `step` that is not below `low`.
int64_t FirstAtOrAbove(int64_t from, int64_t low, int64_t step) {
  if (from >= low) return from;
  return from + (low - from + step - 1) / step * step;
}

const TColor kBlack{0, 0, 0, 255};
const TColor kRed{255, 0, 0, 255};

const char* const kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace

void TGraphRenderer::SetSize(uint32_t width, uint32_t height) {
  width = std::clamp<uint32_t>(width, 1, kMaxSize);
  height = std::clamp<uint32_t>(height, 1, kMaxSize);
  m_width = width;
  m_height = height;
  m_pixels.assign(size_t{width} * height * 3, 0xFF);
  m_valueMin = 3e11;
  m_valueMax = -3e11;
  m_timeMin = 3e11;
  m_timeMax = -3e11;
}

void TGraphRenderer::SetColors(const TReportColorScheme& colors) {
  m_ownScheme = colors;
}

void TGraphRenderer::ShowAxisLabels(bool show) {
  m_showAxes = show;
  m_leftMargin = show ? 48.0 : 0.0;
  m_topMargin = show ? 24.0 : 0.0;
}

void TGraphRenderer::SetValueLabels(const TPtrArray<TString>& labels) {
  m_valueLabels.clear();
  for (const TString& label : labels) m_valueLabels.push_back(label);
}

void TGraphRenderer::SetStatusAxis() {
  SetValueMin(1.0);
  SetValueMax(3.0);
  m_valueLabels = {TString("Alarm"), TString("Ok")};
  // More rows would label the states between alarm and ok with numbers no sample can have.
  m_gridLines = 1;
}

TGraphSeries* TGraphRenderer::AddSeries() {
  m_series.emplace_back();
  return &m_series.back();
}

void TGraphRenderer::AddSeries(bool statusSeries) {
  TGraphSeries* series = AddSeries();
  series->SetBucketCount(IntWidth());
  series->SetStatus(statusSeries);
}

void TGraphRenderer::AddPoint(int64_t time, double value) {
  if (!m_series.empty()) m_series.back().AddPoint(*this, time, value, 0);
}

void TGraphRenderer::AddLineBreak(int64_t time) {
  if (!m_series.empty()) m_series.back().AddPoint(*this, time, 0.0, TGraphSeries::kFailed);
}

TString TGraphRenderer::GetResultText(int index) const {
  switch (index) {
    case 0:
      return m_title1;
    case 1:
      return m_title2;
    case 2:
      return m_title3;
    default:
      return TString();
  }
}

std::vector<uint8_t> TGraphRenderer::WritePng() const {
  return TPngWriter().Write(static_cast<uint32_t>(IntWidth()), static_cast<uint32_t>(IntHeight()),
                            3, m_pixels.data());
}

void TGraphRenderer::WritePng(TMemoryFile& file) {
  const std::vector<uint8_t> png = WritePng();
  file.Write(png.data(), static_cast<uint32_t>(png.size()));
}

TColor TGraphRenderer::Colour(int index) const {
  if (const TReportColorScheme* scheme = Scheme()) return scheme->GetColor(index);
  switch (index) {
    case 0:
      return TColor{209, 225, 237, 255};
    case 1:
      return TColor{100, 186, 250, 255};
    default:
      return kBlack;
  }
}

TGraphRenderer::TValueFormat TGraphRenderer::FormatFor(double range) {
  if (!(range > 100.0)) return {2, 0};
  if (range < 100000.0) return {0, 0};
  if (range < 1000000.0) return {0, 1};
  return {0, 2};
}

TString TGraphRenderer::FormatValue(double value, const TValueFormat& format) {
  switch (format.scale) {
    case 0:
      return format.decimals > 0 ? TString::Formatted("%0.*f", format.decimals, value)
                                 : TString::Formatted("%.f", value);
    case 1:
      return TString::Formatted("%.*f", format.decimals, value * 0.1);
    default:
      return TString::Formatted("%.*f", format.decimals, value * 0.01);
  }
}

double TGraphRenderer::ValueToY(double value) const {
  return m_height - (value - m_valueMin) * m_verticalScale - 1.0;
}

void TGraphRenderer::SetPixel(int64_t x, int64_t y, const TColor& colour) {
  if (x < 0 || y < 0 || x >= IntWidth() || y >= IntHeight()) return;
  uint8_t* p = m_pixels.data() + (y * IntWidth() + x) * 3;
  p[0] = colour.red;
  p[1] = colour.green;
  p[2] = colour.blue;
}

void TGraphRenderer::FillBelow(int64_t x, int64_t y, const TColor& colour, bool striped) {
  if (x < 0 || x >= IntWidth()) return;
  if (striped && (x & 1) == 0) return;
  for (int64_t row = std::max<int64_t>(y + 1, 0); row < IntHeight(); ++row) {
    SetPixel(x, row, colour);
  }
}

void TGraphRenderer::DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                              const TColor& colour, int step, bool fill) {
  const auto limit = static_cast<int64_t>(kCoordinateLimit);
  x1 = std::clamp(x1, -limit, limit);
  x2 = std::clamp(x2, -limit, limit);
  y1 = std::clamp(y1, -limit, limit);
  y2 = std::clamp(y2, -limit, limit);
  step = std::max(step, 1);
  const TColor& outline = fill && m_outlineBlack ? kBlack : colour;

  if (x1 == x2) {
    const int64_t top = std::min(y1, y2);
    const int64_t bottom = std::max(y1, y2);
    for (int64_t y = FirstAtOrAbove(top, 0, step); y <= bottom && y < IntHeight(); y += step) {
      SetPixel(x1, y, colour);
    }
    if (fill) FillBelow(x1, bottom, colour, false);
    return;
  }
  if (y1 == y2) {
    const int64_t left = std::min(x1, x2);
    const int64_t right = std::max(x1, x2);
    for (int64_t x = FirstAtOrAbove(left, 0, step); x <= right && x < IntWidth(); x += step) {
      SetPixel(x, y1, outline);
      if (fill) FillBelow(x, y1, colour, m_stripedFill);
    }
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const double slope = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
  double accumulator = slope;
  int64_t y = y1;
  int64_t atNewX = 0;
  int64_t atMove = 0;
  auto plot = [&](int64_t x) {
    SetPixel(x, y, outline);
    if (fill) FillBelow(x, y, colour, m_stripedFill);
  };
  for (int64_t x = x1; x < x2 && x < IntWidth(); ++x) {
    if (atNewX++ % step == 0) plot(x);
    while (std::fabs(accumulator) >= 1.0) {
      const int direction = accumulator > 0 ? 1 : -1;
      y += direction;
      accumulator -= direction;
      if (atMove++ % step == 0) plot(x);
    }
    accumulator += slope;
  }
}

void TGraphRenderer::FillRect(int64_t x, int64_t y, int64_t w, int64_t h, const TColor& colour,
                              int step) {
  const auto limit = static_cast<int64_t>(kCoordinateLimit);
  x = std::clamp(x, -limit, limit);
  y = std::clamp(y, -limit, limit);
  w = std::clamp<int64_t>(w, 0, 2 * limit);
  h = std::clamp<int64_t>(h, 0, 2 * limit);
  step = std::max(step, 1);
  for (int64_t row = FirstAtOrAbove(y, 0, step); row < y + h && row < IntHeight(); row += step) {
    for (int64_t col = FirstAtOrAbove(x, 0, step); col < x + w && col < IntWidth(); col += step) {
      SetPixel(col, row, colour);
    }
  }
}

void TGraphRenderer::DrawText(double x, double y, const TString& text, uint32_t colour) {
  if (m_font == nullptr) return;
  const auto left = static_cast<int>(Trunc(x));
  const auto top = static_cast<int>(Trunc(y));
  m_font->DrawText(left, top, text.Str(), colour, m_pixels.data(), IntWidth(), IntHeight(), 3);
  m_drawnTexts.push_back({text, left, top});
}

void TGraphRenderer::Draw() {
  bool hasSamples = false;
  bool hasValue = false;
  for (const TGraphSeries& series : m_series) {
    hasSamples = hasSamples || !series.IsEmpty();
    hasValue = hasValue || series.HasValue();
    m_valueMin = std::min(m_valueMin, series.GetMinimum());
    m_valueMax = std::max(m_valueMax, series.GetMaximum());
  }
  if (m_periodStart != 0.0) m_timeMin = m_periodStart;
  if (m_periodEnd != 0.0) m_timeMax = m_periodEnd;
  if (m_axisMin != kNotSet) m_valueMin = m_axisMin;
  if (m_axisMax != kNotSet) m_valueMax = m_axisMax;

  DrawFrame(hasSamples, hasValue);
  if (hasSamples) DrawSeries(m_fill);
}

void TGraphRenderer::DrawFrame(bool hasSamples, bool hasValue) {
  const TColor c0 = Colour(0);
  const TColor c1 = Colour(1);
  const TColor c2 = Colour(2);
  const uint32_t text = TextColour();
  const int64_t width = IntWidth();
  const int64_t height = IntHeight();
  const int64_t left = Trunc(m_leftMargin);
  const int64_t top = Trunc(m_topMargin);

  FillRect(left, top, width - left, height - top, c1, 1);
  FillRect(0, 0, width, top, c0, 1);
  DrawLine(0, 0, width, 0, c1, 1, false);
  DrawLine(left, top, width, top, c1, 1, false);
  FillRect(0, top, left, height - top, c0, 1);
  DrawLine(0, 0, 0, height, c1, 1, false);
  DrawLine(left, top, left, height, c1, 1, false);

  const double textHeight = m_font != nullptr ? m_font->GetTextHeight("W") : 0.0;
  const double charWidth = m_font != nullptr ? m_font->GetTextWidth("W") : 0.0;

  const double plotHeight = GetPlotHeight();
  const double plotWidth = GetPlotWidth();
  const int gridLines = std::max<int>(m_gridLines, 1);
  const double range = std::fabs(m_valueMax - m_valueMin);
  const double gridStep = plotHeight / gridLines;
  const double valueStep = range / gridLines;
  const TValueFormat format = FormatFor(range);
  double verticalRange = 100.0;
  if (std::fabs(range) >= 0.1) {
    verticalRange = range;
  } else if (std::fabs(m_defaultRange) >= 0.1) {
    verticalRange = m_defaultRange;
  }
  m_verticalScale = plotHeight / verticalRange;
  if (!std::isfinite(m_verticalScale)) m_verticalScale = 0.0;

  if (hasValue) {
    m_title1 = FormatValue(m_valueMin, format);
    m_title2 = FormatValue(m_valueMax, format);
  }
  if (!m_showAxes) return;

  for (int row = 0; row <= gridLines; ++row) {
    const double y = m_topMargin + row * gridStep;
    if (!(y < m_height)) break;
    double rowValue = m_valueMax - row * valueStep;
    if (rowValue > -0.01 && rowValue < 0.01) rowValue = 0.0;
    DrawLine(1, Trunc(y), left, Trunc(y), c2, 2, false);
    if (hasSamples) {
      TString label = FormatValue(rowValue, format);
      if (row < static_cast<int>(m_valueLabels.size()) && !m_valueLabels[row].IsEmpty()) {
        label = m_valueLabels[row];
      }
      if (hasValue) DrawText(1, static_cast<double>(Floor(y)) - textHeight - 1, label, text);
    }
    DrawLine(left, Floor(y), width - 1, Floor(y), c2, 3, false);
  }

  // Without any value the range is the empty one's sentinel, not worth a scale text.
  if (format.scale >= 1 && hasSamples && hasValue) {
    m_title3 = TString::Formatted("xE+%.2d", format.scale);
    DrawText(1, 2, m_title3, kBlack.ToPacked());
  }

  for (const double marker : {m_markerLine1, m_markerLine2}) {
    if (marker == kNotSet) continue;
    const double y = ValueToY(marker);
    if (m_topMargin <= y && y <= m_height - 1) {
      DrawLine(left, Floor(y), Trunc(m_leftMargin + m_width), Floor(y), kRed, 1, false);
    }
  }

  if (m_font == nullptr) return;
  DrawTimeAxis(textHeight, charWidth);
  if (!hasSamples) {
    const TString noData = "No data available";
    const double textWidth = m_font->GetTextWidth(noData.Str());
    const double x = std::max(m_leftMargin, m_leftMargin + plotWidth * 0.5 - textWidth * 0.5);
    DrawText(x, static_cast<double>(Trunc(m_topMargin + plotHeight * 0.5)), noData, text);
  }
}

void TGraphRenderer::DrawTimeAxis(double textHeight, double charWidth) {
  const TColor c2 = Colour(2);
  const uint32_t text = TextColour();
  const double span = m_timeMax - m_timeMin;
  uint32_t layout = m_timeAxisLayout;
  if ((layout == kLayoutMonth && m_periodDays <= 0) ||
      (layout != kLayoutDay && layout != kLayoutWeek && layout != kLayoutMonth &&
       layout != kLayoutTwelveHours)) {
    layout = kLayoutPeriod;
  }
  int64_t ticks = 10;
  switch (layout) {
    case kLayoutDay:
      ticks = 24;
      break;
    case kLayoutWeek:
      ticks = 7;
      break;
    case kLayoutMonth:
      // More ticks than columns would draw nothing new.
      ticks = std::min<int64_t>(m_periodDays, kMaxSize);
      break;
    case kLayoutTwelveHours:
      ticks = 12;
      break;
    default:
      break;
  }
  const int64_t tickSeconds =
      layout == kLayoutPeriod ? Trunc(span * 0.1, kTimeLimit) : Trunc(span / ticks, kTimeLimit);
  const double tickPixels = GetPlotWidth() / ticks;
  int64_t tickTime = Trunc(m_timeMin, kTimeLimit);
  double x = m_leftMargin;
  for (int64_t k = 0; k < ticks && x < m_width - tickPixels; ++k) {
    TString label;
    switch (layout) {
      case kLayoutDay:
        label = TString::Formatted("%.2d", static_cast<int>(k));
        break;
      case kLayoutWeek:
        label = kWeekdays[k];
        break;
      case kLayoutMonth:
        label = TString::Formatted("%.2d", static_cast<int>(k + 1));
        break;
      default: {
        const TTime when(tickTime);
        label = TString::Formatted("%.2d:%.2d", when.GetHour(), when.GetMinute());
        break;
      }
    }
    double labelX = std::floor(x);
    if (labelX + m_font->GetTextWidth(label.Str()) > m_width - 1) {
      labelX = (m_width - 1) - label.GetLength() * charWidth;
    }
    const int64_t column = Floor(x);
    DrawLine(column, Trunc(Trunc(m_topMargin) - 3 * textHeight), column, Trunc(m_topMargin), c2,
             2, false);
    DrawText(static_cast<double>(Trunc(labelX) + 1), m_topMargin - 2.5 * textHeight, label,
             text);
    DrawLine(column, Floor(m_height - 1), column, Floor(m_topMargin), c2, 3, false);
    x += tickPixels;
    tickTime += tickSeconds;
  }
}

void TGraphRenderer::DrawSeries(bool fill) {
  struct TRecord {
    double value = 0.0;
    double percentage = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    int64_t time = 0;
    int series = 0;
  };
  struct TPrevious {
    bool has = false;
    double x = 0.0;
    double y[3] = {};  // maximum, average, minimum line
  };
  const int count = std::min<int>(static_cast<int>(m_series.size()), kMaxDrawnSeries);
  TPrevious previous[kMaxDrawnSeries];
  const bool lines[3] = {m_drawMaximum, m_drawAverage, m_drawMinimum};
  const int64_t width = IntWidth();
  const int64_t height = IntHeight();
  const int64_t bottomRow = Trunc(m_height - 1);
  // NaN sorts as the smallest value, so the order stays a strict weak one.
  auto key = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };

  for (int64_t column = 0; column < width; ++column) {
    TRecord records[kMaxDrawnSeries];
    int used = 0;
    for (int i = 0; i < count; ++i) {
      const std::vector<TGraphBucket>& buckets = m_series[i].GetBuckets();
      if (column >= static_cast<int64_t>(buckets.size())) continue;
      const TGraphBucket& bucket = buckets[static_cast<size_t>(column)];
      if (bucket.IsEmpty()) continue;
      TRecord& record = records[used++];
      bucket.Read(m_series[i].IsStatus(), record.value, record.percentage);
      record.minimum = bucket.minimum;
      record.maximum = bucket.maximum;
      record.time = bucket.latestTime;
      record.series = i;
    }
    // Smaller values are drawn over larger ones.
    std::stable_sort(records, records + used, [&](const TRecord& a, const TRecord& b) {
      return key(a.value) > key(b.value);
    });
    for (int r = 0; r < used; ++r) {
      const TRecord& record = records[r];
      const TColor colour = Colour(3 + record.series);
      const double x = static_cast<double>(Trunc(m_leftMargin) + column);
      const double yAverage = LimitRow(ValueToY(record.value), m_topMargin, m_height);
      const double yMaximum = LimitRow(ValueToY(record.maximum), m_topMargin, m_height);
      const double yMinimum = LimitRow(ValueToY(record.minimum), m_topMargin, m_height);

      TExtreme extreme;
      extreme.left = Floor(x) - 2;
      extreme.top = Floor(yAverage) - 2;
      extreme.right = extreme.left + 4;
      extreme.bottom = extreme.top + 4;
      if (extreme.bottom > height) {
        extreme.top -= extreme.bottom - height;
        extreme.bottom = height;
      }
      if (extreme.right > width) {
        extreme.left -= extreme.right - width;
        extreme.right = width;
      }
      extreme.left -= 1;
      extreme.top -= 1;
      extreme.right = std::min(extreme.right + 1, width);
      extreme.bottom = std::min(extreme.bottom + 1, height);
      extreme.time = record.time;
      extreme.used = true;

      TPrevious& prev = previous[record.series];
      if (record.percentage < 100.0) {
        extreme.value = record.maximum;
        Offer(m_maxima, extreme, true);
        extreme.value = record.minimum;
        Offer(m_minima, extreme, false);
        const double y[3] = {yMaximum, yAverage, yMinimum};
        for (int line = 0; line < 3; ++line) {
          if (!lines[line]) continue;
          if (prev.has) {
            DrawLine(Floor(prev.x), Floor(prev.y[line]), Floor(x), Floor(y[line]), colour, 1,
                     fill);
          } else {
            DrawLine(Floor(x), bottomRow, Floor(x), Floor(y[line]), colour, 1, fill);
          }
        }
        prev.has = true;
        prev.x = x;
        std::copy(y, y + 3, prev.y);
      } else if (prev.has) {
        for (int line = 0; line < 3; ++line) {
          if (!lines[line]) continue;
          DrawLine(Floor(prev.x), bottomRow, Floor(prev.x), Floor(prev.y[line]), colour, 1,
                   fill);
        }
        prev.has = false;
      }
    }
  }

  if (!m_showExtremes) return;
  const TColor marker = Colour(7);
  for (int k = 0; k < kExtremeSlots; ++k) {
    for (const TExtreme* extreme : {&m_maxima[k], &m_minima[k]}) {
      if (!extreme->used) continue;
      AddArea(*extreme);
      FillRect(extreme->left, extreme->top, extreme->right - extreme->left,
               extreme->bottom - extreme->top, marker, 1);
    }
  }
}

void TGraphRenderer::Offer(std::array<TExtreme, kExtremeSlots>& slots, const TExtreme& offer,
                           bool maxima) {
  const double empty = maxima ? TGraphBucket::kNoMaximum : TGraphBucket::kNoMinimum;
  int chosen = -1;
  double chosenValue = 0.0;
  for (int i = 0; i < kExtremeSlots; ++i) {
    const double held = slots[i].used ? slots[i].value : empty;
    const bool qualifies = maxima ? held < offer.value : held > offer.value;
    if (!qualifies) continue;
    const bool better = chosen < 0 || (maxima ? held <= chosenValue : held >= chosenValue);
    if (better) {
      chosen = i;
      chosenValue = held;
    }
  }
  if (chosen >= 0) slots[chosen] = offer;
}

void TGraphRenderer::AddArea(const TExtreme& extreme) {
  const int64_t x = std::max<int64_t>(extreme.left, 0);
  const int64_t y = std::max<int64_t>(extreme.top, 0);
  const int64_t size = extreme.right - extreme.left;
  const int64_t right = std::min<int64_t>(x + size, IntWidth());
  const int64_t bottom = std::min<int64_t>(y + size, IntHeight());
  const TTime when(extreme.time);
  const TValueFormat format = FormatFor(std::fabs(m_valueMax - m_valueMin));
  // The unit is typed by operators: it is escaped like the value, the rest is digits.
  const TString title = TString::Formatted(
      "%d-%.2d-%.2d@%.2d:%.2d (%s %s)", when.GetYear() + 1900, when.GetMonth() + 1,
      when.GetDay(), when.GetHour(), when.GetMinute(),
      HtmlEscape(FormatValue(extreme.value, format).Str()).CStr(),
      HtmlEscape(m_unit.Str()).CStr());
  m_imageMap += TString::Formatted(
      "<area shape=\"RECT\" coords=\"%d,%d,%d,%d\" title=\"%s\" NOHREF>\n", static_cast<int>(x),
      static_cast<int>(y), static_cast<int>(right), static_cast<int>(bottom), title.CStr());
}

}  // namespace ov
