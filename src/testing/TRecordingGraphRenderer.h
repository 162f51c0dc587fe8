// Test helper: a chart renderer that records every call as "chart: <call>" ("chart: point
// 1700000000 0.25", "chart: break 1700000060", "chart: draw") and answers fixed texts: result
// texts "result0" to "result2", area "area". Its PNG is the 8-byte PNG signature followed by one
// byte per point, so a chart's size tells how many points it got.
#pragma once

#include <string>

#include "core/IGraphRenderer.h"
#include "foundation/TMemoryFile.h"
#include "testing/TCallRecorder.h"

namespace ov {

class TRecordingGraphRenderer : public IGraphRenderer {
 public:
  static constexpr uint32_t kSignatureSize = 8;

  explicit TRecordingGraphRenderer(TCallRecorder& recorder) : m_recorder(recorder) {}

  void SetSize(uint32_t width, uint32_t height) override {
    Record("size " + std::to_string(width) + "x" + std::to_string(height));
  }
  void SetColors(const TReportColorScheme& colors) override {
    Record("colors " + std::to_string(colors.GetId()));
  }
  void SetUnit(const TString& unit) override { Record("unit " + unit.Str()); }
  void SetValueMin(double value) override { Record("min " + Number(value)); }
  void SetValueMax(double value) override { Record("max " + Number(value)); }
  void SetThirdValue(double value) override { Record("third " + Number(value)); }
  void SetMarkerLine1(double value) override { Record("marker1 " + Number(value)); }
  void SetMarkerLine2(double value) override { Record("marker2 " + Number(value)); }
  void ShowAxisLabels(bool show) override { Record(show ? "axis labels" : "no axis labels"); }
  void SetValueLabels(const TPtrArray<TString>& labels) override {
    std::string text = "labels";
    for (const TString& label : labels) text += " " + label.Str();
    Record(text);
  }
  void SetStatusAxis() override { Record("status axis"); }
  void SetPeriodStart(int64_t time) override { Record("from " + std::to_string(time)); }
  void SetPeriodEnd(int64_t time) override { Record("to " + std::to_string(time)); }
  void AddSeries(bool statusSeries) override {
    Record(statusSeries ? "status series" : "series");
  }
  void AddPoint(int64_t time, double value) override {
    ++m_points;
    Record("point " + std::to_string(time) + " " + Number(value));
  }
  void AddLineBreak(int64_t time) override { Record("break " + std::to_string(time)); }
  void Draw() override { Record("draw"); }
  TString GetResultText(int index) const override {
    return TString::Formatted("result%d", index);
  }
  TString GetAreaText() const override { return "area"; }
  void WritePng(TMemoryFile& file) override {
    static const uint8_t kSignature[kSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A,
                                                       '\n'};
    file.Write(kSignature, kSignatureSize);
    for (int i = 0; i < m_points; ++i) file.Write("p", 1);
    Record("png");
  }

 private:
  void Record(const std::string& call) { m_recorder.Record("chart: " + call); }
  static std::string Number(double value) { return TString::Formatted("%g", value).Str(); }

  TCallRecorder& m_recorder;
  int m_points = 0;
};

}  // namespace ov
