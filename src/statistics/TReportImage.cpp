#include "statistics/TReportImage.h"

#include "foundation/TIdCounter.h"
#include "statistics/TReportComment.h"

namespace ov {

const TDataFileField<TReportImage> TReportImage::kFields[3] = {
    {"REPORTIMG_IMG", &TReportImage::m_image},
    {"REPORTIMG_ID", &TReportImage::m_id},
    {"REPORTIMG_PMT", &TReportImage::m_placement},
};

TReportImage::TReportImage(const TReportImage& other)
    : TReportItem(kImage), m_image(other.m_image), m_placement(other.m_placement) {
  m_id = GetIdCounter().NextId();
}

TString TReportImage::GetDescription(const TParameterName&) const {
  return ShortItemDescription(m_image);
}

TString TReportImage::GetInfoLink(uint32_t reportId) const {
  return TString::Formatted("report.image_prop.xsi&reportid=%u&itemid=%u", reportId, m_id);
}

void TReportImage::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields);
  GetIdCounter().Raise(m_id);
}

bool TReportImage::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields);
  return true;
}

TRefPtr<TReportItem> TReportImage::CopyWithNewId() const {
  return TRefPtr<TReportItem>(new TReportImage(*this));
}

}  // namespace ov
