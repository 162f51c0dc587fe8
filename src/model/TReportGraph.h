// TReportGraph: a chart of a report: its period, chart type, size, value filters and scale,
// and up to four data series (TReportInput). Settings block REPORTG_BEGIN with one
// REPORTI_BEGIN block per input. The manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TReportInput.h"
#include "model/TReportItem.h"

namespace ov {

class TReportGraph : public TReportItem {
 public:
  static constexpr const char* kBlockName = "REPORTG_BEGIN";

  // Period codes.
  static constexpr uint16_t kUserDefined = 1;
  static constexpr uint16_t kLastDay = 2;
  static constexpr uint16_t kLastWeek = 3;
  static constexpr uint16_t kLastMonth = 4;
  static constexpr uint16_t kCurrentDay = 5;
  static constexpr uint16_t kCurrentWeek = 6;
  static constexpr uint16_t kCurrentMonth = 7;
  static constexpr uint16_t kLastDays = 8;  // the last N days, N = periodFrom

  TReportGraph() : TReportItem(kGraph) {}
  // A copy with a new id; every input copied with a new id of its own.
  TReportGraph(const TReportGraph& other);
  TReportGraph& operator=(const TReportGraph&) = delete;

  // The period text of the period code; empty for unknown codes.
  TString GetPeriodText() const;
  // "Line chart" (1), "Bar chart" (2), empty otherwise.
  TString GetChartTypeText() const;
  // Replaces every "%P" of `text`, left to right, by `periodText`; the search goes on behind
  // each insertion, so a period text holding "%P" is inserted once.
  static TString ExpandPeriod(const TString& text, const TString& periodText);

  // Inputs: by reference, null when none matches; the first match in list order.
  int GetInputCount() const { return m_inputs.GetCount(); }
  // Null out of range.
  TRefPtr<TReportInput> GetInput(int index) const;
  void AddInput(const TRefPtr<TReportInput>& input) { m_inputs.Add(input); }
  TRefPtr<TReportInput> FindInput(uint32_t id) const;
  TRefPtr<TReportInput> FindInputByAgent(uint32_t agentId) const;
  // Also gives the input's index in `position`.
  TRefPtr<TReportInput> FindInputByAgentAndType(uint32_t agentId, uint16_t parameterType,
                                                uint32_t& position) const;
  bool HasInputForObject(uint32_t objectId) const;
  void RemoveInput(uint32_t id);
  void MoveInput(uint32_t id, bool up);

  // "Period: " + the period text, and " Datatype: " + the name of the data type when the
  // catalogue knows it.
  TString GetDescription(const TParameterName& parameterName) const override;
  TString GetInfoLink(uint32_t reportId) const override;
  TString GetEditLink(uint32_t reportId) const override;
  void Load(TDataFile& file) override;
  bool Save(TDataFile& file) const override;
  TRefPtr<TReportItem> CopyWithNewId() const override;

  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  TString GetDescriptionText() const { return m_description; }
  void SetDescriptionText(const TString& text) { m_description = text; }
  TString GetHeading() const { return m_heading; }
  void SetHeading(const TString& heading) { m_heading = heading; }
  TString GetPeriodFrom() const { return m_periodFrom; }
  void SetPeriodFrom(const TString& from) { m_periodFrom = from; }
  TString GetPeriodTo() const { return m_periodTo; }
  void SetPeriodTo(const TString& to) { m_periodTo = to; }
  uint16_t GetPeriod() const { return m_period; }
  void SetPeriod(uint16_t period) { m_period = period; }
  uint16_t GetChartType() const { return m_chartType; }
  void SetChartType(uint16_t type) { m_chartType = type; }
  uint32_t GetWidth() const { return m_width; }
  void SetWidth(uint32_t width) { m_width = width; }
  uint32_t GetHeight() const { return m_height; }
  void SetHeight(uint32_t height) { m_height = height; }
  uint16_t GetDataType() const { return m_dataType; }
  void SetDataType(uint16_t type) { m_dataType = type; }
  TString GetFilterMin() const { return m_filterMin; }
  void SetFilterMin(const TString& value) { m_filterMin = value; }
  TString GetFilterMax() const { return m_filterMax; }
  void SetFilterMax(const TString& value) { m_filterMax = value; }
  TString GetScaleMin() const { return m_scaleMin; }
  void SetScaleMin(const TString& value) { m_scaleMin = value; }
  TString GetScaleMax() const { return m_scaleMax; }
  void SetScaleMax(const TString& value) { m_scaleMax = value; }

 private:
  static const TDataFileField<TReportGraph> kFields[15];

  // Bit 0 summary table, 1 average, 2 minimum, 3 maximum line, 4 filled, 5 summary per input,
  // 6 summary of all, 7 threshold line.
  uint32_t m_flags = 1;      // REPORTG_FLAGS
  TString m_description;     // REPORTG_DESCR: under the graph
  TString m_heading;         // REPORTG_HEAD: above the graph; "%P" = the period text
  TString m_periodFrom;      // REPORTG_UPER1
  TString m_periodTo;        // REPORTG_UPER2
  uint16_t m_period = kUserDefined;  // REPORTG_PERIO
  uint16_t m_chartType = 1;  // REPORTG_TYPE: 1 line, 2 bar chart
  uint32_t m_width = 0;      // REPORTG_WIDTH
  uint32_t m_height = 0;     // REPORTG_HEIGH
  TPtrArray<TRefPtr<TReportInput>> m_inputs;
  uint16_t m_dataType = 0;   // REPORTG_DTYPE
  TString m_filterMin;       // REPORTG_FMIN (decimal text, empty = none)
  TString m_filterMax;       // REPORTG_FMAX
  TString m_scaleMin;        // REPORTG_SMIN (empty = from the parameter type)
  TString m_scaleMax;        // REPORTG_SMAX
};

}  // namespace ov
