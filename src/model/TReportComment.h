// TReportComment: a text item of a report with its alignment and font. Settings block
// REPORTC_BEGIN. The manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TString.h"
#include "model/TFlatReportItem.h"

namespace ov {

class TReportComment : public TFlatReportItem<TReportComment, TReportItem::kComment> {
 public:
  static constexpr const char* kBlockName = "REPORTC_BEGIN";
  static constexpr const char* kInfoPage = "report.comment_prop.xsi";

  TReportComment() = default;
  // A copy with a new id.
  TReportComment(const TReportComment& other) = default;

  TString GetText() const { return m_text; }
  void SetText(const TString& text) { m_text = text; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  uint32_t GetAlignment() const { return m_alignment; }
  void SetAlignment(uint32_t alignment) { m_alignment = alignment; }
  uint32_t GetFont() const { return m_font; }
  void SetFont(uint32_t font) { m_font = font; }
  // What the description shows.
  const TString& DescribedText() const { return m_text; }

 private:
  friend class TFlatReportItem<TReportComment, TReportItem::kComment>;
  static const TDataFileField<TReportComment> kFields[5];

  TString m_text;            // REPORTC_TXT
  uint32_t m_flags = 0;      // REPORTC_FLG
  uint32_t m_alignment = 0;  // REPORTC_ALG: 1 centre, 2 right, otherwise left
  uint32_t m_font = 0;       // REPORTC_FNT: 1 medium, 2 large, otherwise small
};

}  // namespace ov
