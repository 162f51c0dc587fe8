// The chart renderer as the agents' charts use it: one chart per renderer, set up, given its
// series and points, drawn, then read out as texts and a PNG image. Made on demand through the
// manager's factory and owned by the caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TReportColorScheme.h"

namespace ov {

class TMemoryFile;

class IGraphRenderer {
 public:
  virtual ~IGraphRenderer() = default;

  virtual void SetSize(uint32_t width, uint32_t height) = 0;
  virtual void SetColors(const TReportColorScheme& colors) = 0;
  virtual void SetUnit(const TString& unit) = 0;
  // Value-axis bounds, the third chart value and the marker lines; -10000.0 leaves one unset.
  virtual void SetValueMin(double value) = 0;
  virtual void SetValueMax(double value) = 0;
  virtual void SetThirdValue(double value) = 0;
  virtual void SetMarkerLine1(double value) = 0;
  virtual void SetMarkerLine2(double value) = 0;
  virtual void ShowAxisLabels(bool show) = 0;
  // Texts written along the value axis instead of numbers, from the top row down; an empty
  // text keeps that row's number.
  virtual void SetValueLabels(const TPtrArray<TString>& labels) = 0;
  // The value axis of a status chart, the same wherever one is drawn: from 1 (alarm) to 3
  // (ok) in a single interval, its two ends labelled "Alarm" and "Ok" instead of numbers.
  virtual void SetStatusAxis() = 0;
  // The time span of the chart (seconds since 1970).
  virtual void SetPeriodStart(int64_t time) = 0;
  virtual void SetPeriodEnd(int64_t time) = 0;
  // Starts a series; a status series is drawn as states rather than as a line of values.
  virtual void AddSeries(bool statusSeries) = 0;
  virtual void AddPoint(int64_t time, double value) = 0;
  // A sample without a value at that time: the line of the current series stops before the
  // column of that time and resumes at the next point.
  virtual void AddLineBreak(int64_t time) = 0;
  virtual void Draw() = 0;
  // After Draw: the renderer's three result texts (index 0 to 2) and the text of the drawn
  // area.
  virtual TString GetResultText(int index) const = 0;
  virtual TString GetAreaText() const = 0;
  // After Draw: writes the chart as a PNG image into the file.
  virtual void WritePng(TMemoryFile& file) = 0;
};

}  // namespace ov
