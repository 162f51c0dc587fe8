#include "core/TNetwork.h"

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

void WriteLong(TDataFile& file, const char* key, uint32_t value) {
  file.BeginEntry(key);
  file.GetFile()->WriteLong(&value);
  file.EndEntry(0, 0);
}

void WriteText(TDataFile& file, const char* key, const TString& value) {
  file.BeginEntry(key);
  file.GetFile()->WriteString(value);
  file.EndEntry(0, 0);
}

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
  TFile* stream = file.GetFile();
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kIdKey) {
      stream->ReadLong(&m_id);
      GetIdCounter().Raise(m_id);
    } else if (name == kNameKey) {
      stream->ReadString(&m_name);
    } else if (name == kActiveKey) {
      uint8_t active = 1;
      stream->ReadByte(&active);
      m_active = active != 0;
    } else if (name == kDescriptionKey) {
      stream->ReadString(&m_description);
    } else if (name == kCustomerNameKey) {
      stream->ReadString(&m_customerName);
    } else if (name == kAddress1Key) {
      stream->ReadString(&m_customerAddress1);
    } else if (name == kAddress2Key) {
      stream->ReadString(&m_customerAddress2);
    } else if (name == kPhoneKey) {
      stream->ReadString(&m_customerPhone);
    } else if (name == kFaxKey) {
      stream->ReadString(&m_customerFax);
    } else if (name == kContactNameKey) {
      stream->ReadString(&m_contactName);
    } else if (name == kContactEmailKey) {
      stream->ReadString(&m_contactEmail);
    } else if (name == kContactCellKey) {
      stream->ReadString(&m_contactCellular);
    } else if (name == kAdditionKey) {
      stream->ReadString(&m_customerAddition);
    } else if (name == kObjectIdKey) {
      uint32_t id = 0;
      stream->ReadLong(&id);
      m_objectIds.Add(id);
    }
  }
  file.GetParent();
}

bool TNetwork::SaveSettings(TDataFile& file) const {
  file.BeginEntry(kTag);
  // Both user values carry the id; readers take it from NW_ID.
  file.EndEntry(m_id, m_id);
  file.BeginSubDir();
  WriteLong(file, kIdKey, m_id);
  WriteText(file, kNameKey, m_name);
  const uint8_t active = m_active ? 1 : 0;
  file.BeginEntry(kActiveKey);
  file.GetFile()->WriteByte(&active);
  file.EndEntry(0, 0);
  WriteText(file, kDescriptionKey, m_description);
  WriteText(file, kCustomerNameKey, m_customerName);
  WriteText(file, kAddress1Key, m_customerAddress1);
  WriteText(file, kAddress2Key, m_customerAddress2);
  WriteText(file, kPhoneKey, m_customerPhone);
  WriteText(file, kFaxKey, m_customerFax);
  WriteText(file, kContactNameKey, m_contactName);
  WriteText(file, kContactEmailKey, m_contactEmail);
  WriteText(file, kContactCellKey, m_contactCellular);
  WriteText(file, kAdditionKey, m_customerAddition);
  for (const uint32_t id : m_objectIds) WriteLong(file, kObjectIdKey, id);
  file.EndSubDir();
  return true;
}

}  // namespace ov
