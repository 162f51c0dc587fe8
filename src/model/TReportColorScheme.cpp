#include "model/TReportColorScheme.h"

#include "foundation/TFile.h"

namespace ov {

namespace {

struct TRgb {
  uint8_t red, green, blue;
};

TReportColorScheme FromTable(const TRgb (&colors)[TReportColorScheme::kColorCount],
                             uint32_t id) {
  TReportColorScheme scheme;
  for (int i = 0; i < TReportColorScheme::kColorCount; ++i) {
    scheme.SetColor(i, TColor{colors[i].red, colors[i].green, colors[i].blue, 255});
  }
  scheme.SetId(id);
  return scheme;
}

const TRgb kTemplateDefault[] = {{209, 225, 237}, {255, 255, 255}, {50, 136, 250},
                                 {100, 186, 250}, {187, 17, 77},   {14, 18, 190},
                                 {21, 183, 41},   {50, 136, 250},  {0, 0, 0}};
const TRgb kBuiltIn[3][TReportColorScheme::kColorCount] = {
    {{209, 225, 237}, {255, 255, 255}, {50, 136, 250}, {100, 186, 0}, {187, 17, 77},
     {14, 18, 190}, {21, 183, 41}, {100, 186, 0}, {0, 0, 0}},
    {{160, 160, 160}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {80, 80, 80}, {160, 160, 160},
     {220, 220, 220}, {0, 0, 0}, {0, 0, 0}},
    {{156, 182, 198}, {212, 212, 212}, {0, 0, 0}, {239, 158, 8}, {187, 17, 77}, {14, 18, 190},
     {21, 183, 41}, {255, 146, 8}, {0, 0, 0}},
};

}  // namespace

TReportColorScheme TReportColorScheme::TemplateDefault() { return FromTable(kTemplateDefault, 0); }

bool TReportColorScheme::BuiltIn(uint32_t id, TReportColorScheme& scheme) {
  if (id < kFirstBuiltIn || id > kLastBuiltIn) return false;
  scheme = FromTable(kBuiltIn[id - kFirstBuiltIn], id);
  return true;
}

void TReportColorScheme::Write(TFile& file) const {
  uint8_t bytes[kStoredSize];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(m_id >> (8 * i));
  for (int i = 0; i < kColorCount; ++i) {
    bytes[4 + 4 * i] = m_colors[i].red;
    bytes[5 + 4 * i] = m_colors[i].green;
    bytes[6 + 4 * i] = m_colors[i].blue;
    bytes[7 + 4 * i] = m_colors[i].alpha;
  }
  file.Write(bytes, kStoredSize);
}

void TReportColorScheme::Read(TFile& file) {
  uint8_t bytes[kStoredSize] = {};
  file.Read(bytes, kStoredSize);
  m_id = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
  for (int i = 0; i < kColorCount; ++i) {
    m_colors[i] = TColor{bytes[4 + 4 * i], bytes[5 + 4 * i], bytes[6 + 4 * i], bytes[7 + 4 * i]};
  }
}

bool TReportColorScheme::operator==(const TReportColorScheme& other) const {
  if (m_id != other.m_id) return false;
  for (int i = 0; i < kColorCount; ++i) {
    if (!(m_colors[i] == other.m_colors[i])) return false;
  }
  return true;
}

TReportColorScheme ReadColorSchemeForm(const TNameValueList& form) {
  TReportColorScheme scheme;
  // Fields 1-7 give colours 0-6 and field 8 the text colour; colour 7 has no field.
  for (int field = 1; field <= 8; ++field) {
    TString value;
    if (!form.GetValue(TString::Formatted("template_color_%d", field), &value)) continue;
    TColor color;
    if (color.FromHex(value)) scheme.SetColor(field == 8 ? 8 : field - 1, color);
  }
  return scheme;
}

}  // namespace ov
