// TReportComment: a text item of a report with its alignment and font. Settings block
// REPORTC_BEGIN. The manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TString.h"
#include "statistics/TReportItem.h"

namespace ov {

class TReportComment : public TReportItem {
 public:
  static constexpr const char* kBlockName = "REPORTC_BEGIN";

  TReportComment() : TReportItem(kComment) {}
  // A copy with a new id.
  TReportComment(const TReportComment& other);
  TReportComment& operator=(const TReportComment&) = delete;

  // The text, cut to 30 characters and "..." when longer.
  TString GetDescription(const TParameterName& parameterName) const override;
  TString GetInfoLink(uint32_t reportId) const override;
  TString GetEditLink(uint32_t reportId) const override { return GetInfoLink(reportId); }
  void Load(TDataFile& file) override;
  bool Save(TDataFile& file) const override;
  TRefPtr<TReportItem> CopyWithNewId() const override;

  TString GetText() const { return m_text; }
  void SetText(const TString& text) { m_text = text; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  uint32_t GetAlignment() const { return m_alignment; }
  void SetAlignment(uint32_t alignment) { m_alignment = alignment; }
  uint32_t GetFont() const { return m_font; }
  void SetFont(uint32_t font) { m_font = font; }

 private:
  static const TDataFileField<TReportComment> kFields[5];

  TString m_text;            // REPORTC_TXT
  uint32_t m_flags = 0;      // REPORTC_FLG
  uint32_t m_alignment = 0;  // REPORTC_ALG: 1 centre, 2 right, otherwise left
  uint32_t m_font = 0;       // REPORTC_FNT: 1 medium, 2 large, otherwise small
};

// The first 30 characters of a text and "..." when it is longer; the text itself otherwise.
TString ShortItemDescription(const TString& text);

}  // namespace ov
