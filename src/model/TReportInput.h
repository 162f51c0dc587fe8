// TReportInput: one data series of a report graph: the statistics collection of one agent's
// parameter type, with the agent's object for the pages. Shared by reference; the manager's
// reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

class TReportInput : public TRefCounted {
 public:
  static constexpr const char* kBlockName = "REPORTI_BEGIN";

  TReportInput() = default;

  // Every number 0 and the name empty.
  void Clear();

  // Writes the entry REPORTI_BEGIN and its sub-directory.
  void Save(TDataFile& file) const;
  // The file stands at the REPORTI_BEGIN entry; raises the id counter to the loaded id.
  void Load(TDataFile& file);

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  uint16_t GetInputType() const { return m_inputType; }
  void SetInputType(uint16_t type) { m_inputType = type; }
  uint32_t GetObjectId() const { return m_objectId; }
  void SetObjectId(uint32_t id) { m_objectId = id; }
  uint32_t GetAgentId() const { return m_agentId; }
  void SetAgentId(uint32_t id) { m_agentId = id; }
  uint16_t GetParameterType() const { return m_parameterType; }
  void SetParameterType(uint16_t type) { m_parameterType = type; }
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }

 private:
  static const TDataFileField<TReportInput> kFields[6];

  uint32_t m_id = 0;             // REPORTI_ID
  uint16_t m_inputType = 0;      // REPORTI_TYPE
  uint32_t m_objectId = 0;       // REPORTI_OID
  uint32_t m_agentId = 0;        // REPORTI_AID
  uint16_t m_parameterType = 0;  // REPORTI_RID: with the agent id, names the collection read
  TString m_name;                // REPORTI_PN
};

}  // namespace ov
