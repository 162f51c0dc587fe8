#include "model/TReportComment.h"

namespace ov {

const TDataFileField<TReportComment> TReportComment::kFields[5] = {
    {"REPORTC_TXT", &TReportComment::m_text},
    {"REPORTC_ID", &TReportComment::m_id},
    {"REPORTC_FLG", &TReportComment::m_flags},
    {"REPORTC_FNT", &TReportComment::m_font},
    {"REPORTC_ALG", &TReportComment::m_alignment},
};

}  // namespace ov
