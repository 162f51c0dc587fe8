// TReportColorScheme: the nine colours of a report's charts (0 label bands, 1 plot area and
// frame, 2 grid and ticks, 3-6 the series of inputs 1-4, 7 extreme markers, 8 text) and an id.
// Stored as 40 bytes: u32 id, then red, green, blue, alpha of each colour. A plain value.
#pragma once

#include <cstdint>

#include "foundation/TNameValueList.h"
#include "model/TColor.h"

namespace ov {

class TFile;

class TReportColorScheme {
 public:
  static constexpr int kColorCount = 9;
  static constexpr uint32_t kStoredSize = 4 + 4 * kColorCount;
  // The ids of the built-in schemes, and the scheme id by which a template selects its own.
  static constexpr uint32_t kFirstBuiltIn = 1;
  static constexpr uint32_t kLastBuiltIn = 3;
  static constexpr uint32_t kOwnScheme = 99;

  // Every colour white (all bytes 255), id 0.
  TReportColorScheme() = default;

  // The colours of a new template's own scheme, id 0.
  static TReportColorScheme TemplateDefault();
  // Built-in scheme 1, 2 or 3 (its id set); false for any other id.
  static bool BuiltIn(uint32_t id, TReportColorScheme& scheme);

  // The stored form, each by one call of the file (positioned in the REPORT_T_COLR entry).
  void Write(TFile& file) const;
  void Read(TFile& file);

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  // REQUIRES: 0 <= index < kColorCount.
  const TColor& GetColor(int index) const { return m_colors[index]; }
  void SetColor(int index, const TColor& color) { m_colors[index] = color; }

  bool operator==(const TReportColorScheme& other) const;

 private:
  TColor m_colors[kColorCount];
  uint32_t m_id = 0;
};

// A scheme from the posted colour form: all white with id 0, then colours 0-6 from the fields
// "template_color_1" ... "template_color_7" and colour 8 from "template_color_8", each as six
// hex digits (anything else leaves that colour white); colour 7 stays white.
TReportColorScheme ReadColorSchemeForm(const TNameValueList& form);

}  // namespace ov
