#include "model/TReportImage.h"

namespace ov {

const TDataFileField<TReportImage> TReportImage::kFields[3] = {
    {"REPORTIMG_IMG", &TReportImage::m_image},
    {"REPORTIMG_ID", &TReportImage::m_id},
    {"REPORTIMG_PMT", &TReportImage::m_placement},
};

}  // namespace ov
