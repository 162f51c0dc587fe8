#include "model/TReportTemplate.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

const TDataFileField<TReportTemplate> TReportTemplate::kFields[9] = {
    {"REPORT_T_NAME", &TReportTemplate::m_name},
    {"REPORT_T_DESC", &TReportTemplate::m_description},
    {"REPORT_T_HEAD", &TReportTemplate::m_header},
    {"REPORT_T_LOGO", &TReportTemplate::m_logo},
    {"REPORT_T_LPOS", &TReportTemplate::m_logoPosition},
    {"REPORT_T_FOOT", &TReportTemplate::m_footer},
    {"REPORT_T_ID", &TReportTemplate::m_id},
    {"REPORT_T_FLAG", &TReportTemplate::m_flags},
    {"REPORT_T_CSCH", &TReportTemplate::m_schemeId},
};

void TReportTemplate::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields, [&] {
    file.BeginEntry(kSchemeKey);
    m_scheme.Write(*file.GetFile());
    file.EndEntry(0, 0);
  });
}

void TReportTemplate::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields, [&](const TString& name) {
    if (name != kSchemeKey) return false;
    // A shorter entry (a damaged file) would read the bytes of the entries after it.
    if (file.GetDataLength() >= TReportColorScheme::kStoredSize) {
      m_scheme.Read(*file.GetFile());
    }
    return true;
  });
  GetIdCounter().Raise(m_id);
}

}  // namespace ov
