#include "statistics/TReportComment.h"

#include "foundation/TIdCounter.h"

namespace ov {

const TDataFileField<TReportComment> TReportComment::kFields[5] = {
    {"REPORTC_TXT", &TReportComment::m_text},
    {"REPORTC_ID", &TReportComment::m_id},
    {"REPORTC_FLG", &TReportComment::m_flags},
    {"REPORTC_FNT", &TReportComment::m_font},
    {"REPORTC_ALG", &TReportComment::m_alignment},
};

TString ShortItemDescription(const TString& text) {
  constexpr int kShown = 30;
  if (text.GetLength() <= kShown) return text;
  return text.Left(kShown) + "...";
}

TReportComment::TReportComment(const TReportComment& other)
    : TReportItem(kComment),
      m_text(other.m_text),
      m_flags(other.m_flags),
      m_alignment(other.m_alignment),
      m_font(other.m_font) {
  m_id = GetIdCounter().NextId();
}

TString TReportComment::GetDescription(const TParameterName&) const {
  return ShortItemDescription(m_text);
}

TString TReportComment::GetInfoLink(uint32_t reportId) const {
  return TString::Formatted("report.comment_prop.xsi&reportid=%u&itemid=%u", reportId, m_id);
}

void TReportComment::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields);
  GetIdCounter().Raise(m_id);
}

bool TReportComment::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields);
  return true;
}

TRefPtr<TReportItem> TReportComment::CopyWithNewId() const {
  return TRefPtr<TReportItem>(new TReportComment(*this));
}

}  // namespace ov
