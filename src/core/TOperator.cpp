#include "core/TOperator.h"

#include <string>

#include <cryptopp/osrng.h>

#include "core/TPasswordHash.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TIdCounter.h"

namespace ov {

namespace {

constexpr const char* kRightsKey = "TAVRIX_RIGHTS";
constexpr const char* kPageGateKey = "TAVRIX_PGID";
constexpr const char* kDescriptionKey = "TAVRIX_DESC";
constexpr const char* kIdKey = "TAVRIX_AID";
constexpr const char* kSubstituteKey = "TAVRIX_OPSTDI";
constexpr const char* kMessageKey = "TAVRIX_MSG";
constexpr const char* kEmailKey = "TAVRIX_EMAIL";
constexpr const char* kEmailServerKey = "TAVRIX_EMAILSRV";
constexpr const char* kSmsKey = "TAVRIX_SMS";
constexpr const char* kTipsKey = "TAVRIX_ATIPS";
constexpr const char* kWizardKey = "TAVRIX_SWIZARD";
constexpr const char* kSimpleKey = "TAVRIX_SIMPLEI";
constexpr const char* kUserNameKey = "TAVRIX_USERNAME";
constexpr const char* kPasswordKey = "TAVRIX_PASSWORD";
constexpr const char* kThresholdKey = "TAVRIX_THOLD";
constexpr const char* kInfoNameKey = "TAVRIX_OPINAME";
constexpr const char* kInfoPhoneKey = "TAVRIX_OPIPHONE";
constexpr const char* kInfoCellularKey = "TAVRIX_OPICPHON";
constexpr const char* kInfoAddress1Key = "TAVRIX_OPIADDR1";
constexpr const char* kInfoAddress2Key = "TAVRIX_OPIADDR2";
constexpr const char* kInfoOtherKey = "TAVRIX_OPIMISC";
constexpr const char* kQuickLoginKeyKey = "TAVRIX_QLKEY";

constexpr const char* kListSeparators = ",;";

void SetIfGiven(TString& field, const char* value) {
  if (value != nullptr) field = value;
}

}  // namespace

TOperator::~TOperator() { TPasswordHash::Wipe(m_passwordHash); }

uint32_t TOperator::ConvertOldRights(uint32_t rights) {
  if ((rights & kOldObjectsRight) != 0) {
    rights = (rights & ~kOldObjectsRight) | kRightObjectsRead | kRightObjectsWrite;
  }
  if ((rights & kOldGroupsRight) != 0) {
    rights = (rights & ~kOldGroupsRight) | kRightGroupsRead | kRightGroupsWrite;
  }
  return rights;
}

void TOperator::SetPassword(const char* clear) {
  m_passwordHash = TPasswordHash::Hash(clear != nullptr ? clear : "");
}

bool TOperator::CheckPassword(const char* clear) const {
  if (clear == nullptr) return false;
  return TPasswordHash::Verify(clear, m_passwordHash);
}

TString TOperator::MakeQuickLoginKey() {
  unsigned char bytes[16];
  CryptoPP::OS_GenerateRandomBlock(false, bytes, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  m_quickLoginKeyHash = TPasswordHash::HashKey(key.c_str());
  return TString(std::move(key));
}

bool TOperator::CheckQuickLoginKey(const char* key) const {
  if (key == nullptr || m_quickLoginKeyHash.IsEmpty()) return false;
  return TPasswordHash::VerifyKey(key, m_quickLoginKeyHash);
}

void TOperator::SetPasswordHash(const TString& stored) {
  if (TPasswordHash::IsHashed(stored)) {
    m_passwordHash = stored;
  } else {
    SetPassword(stored);
  }
}

void TOperator::GetEmailList(TPtrArray<TString>& list) const {
  m_email.MakeTokenList(&list, kListSeparators);
}

void TOperator::GetSmsNumberList(TPtrArray<TString>& list) const {
  m_smsNumbers.MakeTokenList(&list, kListSeparators);
}

void TOperator::GetInfo(TString& name, TString& phone, TString& cellular, TString& address1,
                        TString& address2, TString& other) const {
  name = m_infoName;
  phone = m_infoPhone;
  cellular = m_infoCellular;
  address1 = m_infoAddress1;
  address2 = m_infoAddress2;
  other = m_infoOther;
}

void TOperator::SetInfo(const char* name, const char* phone, const char* cellular,
                        const char* address1, const char* address2, const char* other) {
  SetIfGiven(m_infoName, name);
  SetIfGiven(m_infoPhone, phone);
  SetIfGiven(m_infoCellular, cellular);
  SetIfGiven(m_infoAddress1, address1);
  SetIfGiven(m_infoAddress2, address2);
  SetIfGiven(m_infoOther, other);
}

void TOperator::LoadSettings(TDataFile& file) {
  // An entry without a sub-directory holds no keys; walking on would read the entries after
  // it as this operator's and step back one level too far.
  if (!file.GetSubDir()) return;
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    if (name == kRightsKey) {
      m_rights = ConvertOldRights(ReadLongValue(file));
    } else if (name == kPageGateKey) {
      m_pageGateId = ReadTextValue(file);
    } else if (name == kDescriptionKey) {
      m_description = ReadTextValue(file);
    } else if (name == kIdKey) {
      m_id = ReadLongValue(file);
      GetIdCounter().Raise(m_id);
    } else if (name == kSubstituteKey) {
      m_substituteId = ReadLongValue(file);
    } else if (name == kMessageKey) {
      m_message = ReadTextValue(file);
    } else if (name == kEmailKey) {
      m_email = ReadTextValue(file);
    } else if (name == kEmailServerKey) {
      m_emailServer = ReadTextValue(file);
    } else if (name == kSmsKey) {
      m_smsNumbers = ReadTextValue(file);
    } else if (name == kTipsKey) {
      m_showTips = ReadByteValue(file) != 0;
    } else if (name == kWizardKey) {
      m_showWizard = ReadByteValue(file) != 0;
    } else if (name == kSimpleKey) {
      m_simpleInterface = ReadByteValue(file) != 0;
    } else if (name == kUserNameKey) {
      m_userName = ReadTextValue(file);
    } else if (name == kPasswordKey) {
      // A clear password of an older file is hashed now and written hashed by the next save.
      TString stored = ReadTextValue(file);
      SetPasswordHash(stored);
      TPasswordHash::Wipe(stored);
    } else if (name == kThresholdKey) {
      m_threshold = ReadLongValue(file);
    } else if (name == kInfoNameKey) {
      m_infoName = ReadTextValue(file);
    } else if (name == kInfoPhoneKey) {
      m_infoPhone = ReadTextValue(file);
    } else if (name == kInfoCellularKey) {
      m_infoCellular = ReadTextValue(file);
    } else if (name == kInfoAddress1Key) {
      m_infoAddress1 = ReadTextValue(file);
    } else if (name == kInfoAddress2Key) {
      m_infoAddress2 = ReadTextValue(file);
    } else if (name == kInfoOtherKey) {
      m_infoOther = ReadTextValue(file);
    } else if (name == kQuickLoginKeyKey) {
      // Only a hash is a key; anything else would let a clear text from the file pass.
      const TString stored = ReadTextValue(file);
      const bool keyHash = stored.View().substr(0, std::string_view(TPasswordHash::kKeyPrefix).size()) ==
                           TPasswordHash::kKeyPrefix;
      m_quickLoginKeyHash = TPasswordHash::IsHashed(stored) || keyHash ? stored : TString();
    }
  }
  file.GetParent();
}

bool TOperator::SaveSettings(TDataFile& file) const {
  file.BeginEntry(kTag);
  file.EndEntry(0, 0);
  file.BeginSubDir();
  WriteLongEntry(file, kRightsKey, m_rights);
  WriteTextEntry(file, kPageGateKey, m_pageGateId);
  WriteTextEntry(file, kDescriptionKey, m_description);
  WriteLongEntry(file, kIdKey, m_id);
  WriteLongEntry(file, kSubstituteKey, m_substituteId);
  WriteTextEntry(file, kMessageKey, m_message);
  WriteTextEntry(file, kEmailKey, m_email);
  WriteTextEntry(file, kEmailServerKey, m_emailServer);
  WriteTextEntry(file, kSmsKey, m_smsNumbers);
  WriteByteEntry(file, kTipsKey, m_showTips ? 1 : 0);
  WriteByteEntry(file, kWizardKey, m_showWizard ? 1 : 0);
  WriteByteEntry(file, kSimpleKey, m_simpleInterface ? 1 : 0);
  WriteTextEntry(file, kUserNameKey, m_userName);
  WriteTextEntry(file, kPasswordKey, m_passwordHash);
  WriteLongEntry(file, kThresholdKey, m_threshold);
  WriteTextEntry(file, kInfoNameKey, m_infoName);
  WriteTextEntry(file, kInfoPhoneKey, m_infoPhone);
  WriteTextEntry(file, kInfoCellularKey, m_infoCellular);
  WriteTextEntry(file, kInfoAddress1Key, m_infoAddress1);
  WriteTextEntry(file, kInfoAddress2Key, m_infoAddress2);
  WriteTextEntry(file, kInfoOtherKey, m_infoOther);
  // Written only once a key was made, so the blocks of operators without one keep their form.
  if (!m_quickLoginKeyHash.IsEmpty()) WriteTextEntry(file, kQuickLoginKeyKey, m_quickLoginKeyHash);
  file.EndSubDir();
  return true;
}

}  // namespace ov
