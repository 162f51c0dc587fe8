#include "core/TOperatorGroup.h"

#include "foundation/DataFileEntries.h"
#include "foundation/TIdCounter.h"

namespace ov {

namespace {

constexpr const char* kNameKey = "TAVRIX_OP_NAME";
constexpr const char* kIdKey = "TAVRIX_OP_ID";
constexpr const char* kDescriptionKey = "TAVRIX_OP_DESC";
constexpr const char* kLeaderKey = "TAVRIX_OP_LID";
constexpr const char* kMemberKey = "TAVRIX_OP_LIST";

}  // namespace

bool TOperatorGroup::RemoveOperatorId(uint32_t operatorId) {
  for (int i = 0; i < m_operatorIds.GetCount(); ++i) {
    if (m_operatorIds[i] == operatorId) {
      m_operatorIds.RemoveAt(i);
      return true;
    }
  }
  return false;
}

bool TOperatorGroup::ContainsOperator(uint32_t operatorId) const {
  for (const uint32_t id : m_operatorIds) {
    if (id == operatorId) return true;
  }
  return false;
}

void TOperatorGroup::ClearOperatorIds() {
  m_operatorIds = TPtrArray<uint32_t>();
  m_leaderId = 0;
}

void TOperatorGroup::LoadSettings(TDataFile& file) {
  // An entry without a sub-directory holds no keys (see TOperator::LoadSettings).
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kNameKey) {
      m_name = ReadTextValue(file);
    } else if (name == kIdKey) {
      m_id = ReadLongValue(file);
      GetIdCounter().Raise(m_id);
    } else if (name == kDescriptionKey) {
      m_description = ReadTextValue(file);
    } else if (name == kLeaderKey) {
      m_leaderId = ReadLongValue(file);
    } else if (name == kMemberKey) {
      m_operatorIds.Add(ReadLongValue(file));
    }
  }
  file.GetParent();
}

bool TOperatorGroup::SaveSettings(TDataFile& file) const {
  file.BeginEntry(kTag);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteTextEntry(file, kNameKey, m_name);
  WriteLongEntry(file, kIdKey, m_id);
  WriteTextEntry(file, kDescriptionKey, m_description);
  WriteLongEntry(file, kLeaderKey, m_leaderId);
  for (const uint32_t id : m_operatorIds) WriteLongEntry(file, kMemberKey, id);
  file.EndSubDir();
  return true;
}

}  // namespace ov
