#include "core/TNetwork.h"

#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"

namespace ov {

namespace {

constexpr const char* kIdKey = "NW_ID";
constexpr const char* kNameKey = "NW_NAME";
constexpr const char* kActiveKey = "NW_ACTIVE";
constexpr const char* kDescriptionKey = "NW_DESC";
constexpr const char* kCustomerNameKey = "NW_C_NAME";
constexpr const char* kAddress1Key = "NW_C_ADR1";
constexpr const char* kAddress2Key = "NW_C_ADR2";
constexpr const char* kPhoneKey = "NW_C_PHONE";
constexpr const char* kFaxKey = "NW_C_FAX";
constexpr const char* kContactNameKey = "NW_C_C_NAME";
constexpr const char* kContactEmailKey = "NW_C_C_EMAIL";
constexpr const char* kContactCellKey = "NW_C_C_CELL";
constexpr const char* kAdditionKey = "NW_C_ADDITION";
constexpr const char* kObjectIdKey = "NW_OBJ_ID";

}  // namespace

TString TNetwork::GetCustomerText() const {
  return TString::Formatted(
      "Customer name: %s\nPhone: %s\nContact: %s\nContact cellular: %s\nContact email: %s",
      m_customerName.CStr(), m_customerPhone.CStr(), m_contactName.CStr(),
      m_contactCellular.CStr(), m_contactEmail.CStr());
}

void TNetwork::LoadSettings(TDataFile& file) {
  // A block without sub-directory holds no keys; entering nothing keeps the level.
  if (!file.GetSubDir()) return;
  // The sub-directory header's user value is always 0: a block without NW_ID loads with id 0.
  m_id = file.GetUserB();
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kIdKey) {
      m_id = ReadLongValue(file);
      GetIdCounter().Raise(m_id);
    } else if (name == kNameKey) {
      m_name = ReadTextValue(file);
    } else if (name == kActiveKey) {
      m_active = ReadByteValue(file) != 0;
    } else if (name == kDescriptionKey) {
      m_description = ReadTextValue(file);
    } else if (name == kCustomerNameKey) {
      m_customerName = ReadTextValue(file);
    } else if (name == kAddress1Key) {
      m_customerAddress1 = ReadTextValue(file);
    } else if (name == kAddress2Key) {
      m_customerAddress2 = ReadTextValue(file);
    } else if (name == kPhoneKey) {
      m_customerPhone = ReadTextValue(file);
    } else if (name == kFaxKey) {
      m_customerFax = ReadTextValue(file);
    } else if (name == kContactNameKey) {
      m_contactName = ReadTextValue(file);
    } else if (name == kContactEmailKey) {
      m_contactEmail = ReadTextValue(file);
    } else if (name == kContactCellKey) {
      m_contactCellular = ReadTextValue(file);
    } else if (name == kAdditionKey) {
      m_customerAddition = ReadTextValue(file);
    } else if (name == kObjectIdKey) {
      m_objectIds.Add(ReadLongValue(file));
    }
  }
  file.GetParent();
}

bool TNetwork::SaveSettings(TDataFile& file) const {
  file.BeginEntry(kTag);
  // Both user values carry the id; readers take it from NW_ID.
  file.EndEntry(m_id, m_id);
  file.BeginSubDir();
  WriteLongEntry(file, kIdKey, m_id);
  WriteTextEntry(file, kNameKey, m_name);
  WriteByteEntry(file, kActiveKey, m_active ? 1 : 0);
  WriteTextEntry(file, kDescriptionKey, m_description);
  WriteTextEntry(file, kCustomerNameKey, m_customerName);
  WriteTextEntry(file, kAddress1Key, m_customerAddress1);
  WriteTextEntry(file, kAddress2Key, m_customerAddress2);
  WriteTextEntry(file, kPhoneKey, m_customerPhone);
  WriteTextEntry(file, kFaxKey, m_customerFax);
  WriteTextEntry(file, kContactNameKey, m_contactName);
  WriteTextEntry(file, kContactEmailKey, m_contactEmail);
  WriteTextEntry(file, kContactCellKey, m_contactCellular);
  WriteTextEntry(file, kAdditionKey, m_customerAddition);
  for (const uint32_t id : m_objectIds) WriteLongEntry(file, kObjectIdKey, id);
  file.EndSubDir();
  return true;
}

}  // namespace ov
