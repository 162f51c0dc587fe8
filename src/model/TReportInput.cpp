#include "model/TReportInput.h"

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

const TDataFileField<TReportInput> TReportInput::kFields[6] = {
    {"REPORTI_ID", &TReportInput::m_id},
    {"REPORTI_TYPE", &TReportInput::m_inputType},
    {"REPORTI_OID", &TReportInput::m_objectId},
    {"REPORTI_AID", &TReportInput::m_agentId},
    {"REPORTI_RID", &TReportInput::m_parameterType},
    {"REPORTI_PN", &TReportInput::m_name},
};

void TReportInput::Clear() {
  m_id = 0;
  m_inputType = 0;
  m_objectId = 0;
  m_agentId = 0;
  m_parameterType = 0;
  m_name = "";
}

void TReportInput::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields);
}

void TReportInput::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields);
  GetIdCounter().Raise(m_id);
}

}  // namespace ov
