// TOperator: a user of the web interface and a recipient of notifications (login, password
// hash, rights mask, addresses, personal information, display preferences), stored as the
// TAVRIX_OPERATOR block of the settings file. The manager keeps the operators in its operator
// list; the operators lock guards their fields.
#pragma once

#include <cstdint>

#include "foundation/TDataFile.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TOperator : public TRefCounted {
 public:
  // Rights mask bits.
  static constexpr uint32_t kOldGroupsRight = 0x1;   // older files: operators and groups
  static constexpr uint32_t kOldObjectsRight = 0x2;  // older files: objects
  static constexpr uint32_t kRightActionLists = 0x4;
  static constexpr uint32_t kRightSettings = 0x8;
  static constexpr uint32_t kRightSchedules = 0x10;
  static constexpr uint32_t kRightObjectsRead = 0x20;
  static constexpr uint32_t kRightObjectsWrite = 0x40;
  static constexpr uint32_t kRightOwnObjects = 0x80;
  static constexpr uint32_t kRightQuickLogin = 0x100;
  static constexpr uint32_t kRightNetworksRead = 0x200;
  static constexpr uint32_t kRightNetworksWrite = 0x400;
  static constexpr uint32_t kRightAgentsRead = 0x800;
  static constexpr uint32_t kRightAgentsWrite = 0x1000;
  static constexpr uint32_t kRightGroupsRead = 0x2000;
  static constexpr uint32_t kRightGroupsWrite = 0x4000;
  static constexpr uint32_t kRightDependency = 0x8000;
  static constexpr uint32_t kRightReportsRead = 0x10000;
  static constexpr uint32_t kRightReportsWrite = 0x20000;
  static constexpr uint32_t kRightSysadmin = 0x40000;
  static constexpr uint32_t kRightTaskLists = 0x80000;

  static constexpr const char* kTag = "TAVRIX_OPERATOR";

  TOperator() = default;
  TOperator(const TOperator&) = default;
  TOperator& operator=(const TOperator&) = default;
  ~TOperator() override;

  // The older form of a rights mask converted: 0x2 becomes read and change objects, 0x1 read
  // and change operators and groups.
  static uint32_t ConvertOldRights(uint32_t rights);

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  TString GetUserName() const { return m_userName; }
  void SetUserName(const char* name) { m_userName = name != nullptr ? name : ""; }

  // ---- Password: only its hash is kept ----
  // Stores the hash of `clear` (a new salt each time).
  void SetPassword(const char* clear);
  // True when `clear` is the operator's password. An operator whose password was never set
  // matches nothing.
  bool CheckPassword(const char* clear) const;
  bool HasPassword() const { return !m_passwordHash.IsEmpty(); }
  // The stored form, for copying an operator; never for a page or a log.
  TString GetPasswordHash() const { return m_passwordHash; }
  // Takes a stored form as it is (a hash of another operator record). A clear value is
  // hashed, as when it is loaded.
  void SetPasswordHash(const TString& stored);

  TString GetDescription() const { return m_description; }
  void SetDescription(const char* text) { m_description = text != nullptr ? text : ""; }
  TString GetEmail() const { return m_email; }
  void SetEmail(const char* text) { m_email = text != nullptr ? text : ""; }
  TString GetEmailServer() const { return m_emailServer; }
  void SetEmailServer(const char* text) { m_emailServer = text != nullptr ? text : ""; }
  TString GetSmsNumbers() const { return m_smsNumbers; }
  void SetSmsNumbers(const char* text) { m_smsNumbers = text != nullptr ? text : ""; }
  TString GetPageGateId() const { return m_pageGateId; }
  void SetPageGateId(const char* text) { m_pageGateId = text != nullptr ? text : ""; }
  TString GetMessage() const { return m_message; }
  uint32_t GetRights() const { return m_rights; }
  void SetRights(uint32_t rights) { m_rights = rights; }
  bool HasRight(uint32_t right) const { return (m_rights & right) != 0; }
  uint32_t GetSubstituteId() const { return m_substituteId; }
  void SetSubstituteId(uint32_t id) { m_substituteId = id; }
  uint32_t GetThreshold() const { return m_threshold; }
  void SetThreshold(uint32_t kilobytes) { m_threshold = kilobytes; }
  bool GetShowTips() const { return m_showTips; }
  void SetShowTips(bool on) { m_showTips = on; }
  bool GetSimpleInterface() const { return m_simpleInterface; }
  void SetSimpleInterface(bool on) { m_simpleInterface = on; }
  bool GetShowWizard() const { return m_showWizard; }
  void SetShowWizard(bool on) { m_showWizard = on; }

  // The addresses and numbers the notifications go to: the text trimmed and split at every
  // "," and ";"; no element is empty, blanks beside a separator stay in the elements.
  void GetEmailList(TPtrArray<TString>& list) const;
  void GetSmsNumberList(TPtrArray<TString>& list) const;

  void GetInfo(TString& name, TString& phone, TString& cellular, TString& address1,
               TString& address2, TString& other) const;
  // A null argument leaves its field unchanged.
  void SetInfo(const char* name, const char* phone, const char* cellular, const char* address1,
               const char* address2, const char* other);

  // ---- Quick-login access key (TAVRIX_QLKEY) ----
  // The quick login opens overview pages without a password; it also needs this key. Only
  // its hash is kept, and the block carries the key only once one was made.
  // Makes a new random key (32 hexadecimal digits), keeps its hash and returns the key: the
  // only time it can be shown.
  TString MakeQuickLoginKey();
  // True when a key was made and `key` is it.
  bool CheckQuickLoginKey(const char* key) const;
  bool HasQuickLoginKey() const { return !m_quickLoginKeyHash.IsEmpty(); }
  void ClearQuickLoginKey() { m_quickLoginKeyHash = TString(); }

  // Reads the block; the file stands at the TAVRIX_OPERATOR entry. Unknown keys are skipped,
  // missing ones keep their defaults; the id raises the id counter; older rights masks are
  // converted; a clear password of an older file is hashed and the clear text wiped.
  void LoadSettings(TDataFile& file);
  // Writes the block (always true).
  bool SaveSettings(TDataFile& file) const;

 private:
  uint32_t m_id = 0;             // TAVRIX_AID
  uint32_t m_substituteId = 0;   // TAVRIX_OPSTDI
  bool m_showTips = true;        // TAVRIX_ATIPS
  bool m_simpleInterface = false;  // TAVRIX_SIMPLEI
  bool m_showWizard = false;     // TAVRIX_SWIZARD
  uint32_t m_threshold = 0;      // TAVRIX_THOLD
  uint32_t m_rights = 0;         // TAVRIX_RIGHTS
  TString m_smsNumbers;          // TAVRIX_SMS
  TString m_pageGateId;          // TAVRIX_PGID
  TString m_email;               // TAVRIX_EMAIL
  TString m_emailServer;         // TAVRIX_EMAILSRV
  TString m_userName;            // TAVRIX_USERNAME
  TString m_passwordHash;        // TAVRIX_PASSWORD (see TPasswordHash)
  TString m_message;             // TAVRIX_MSG
  TString m_description;         // TAVRIX_DESC
  TString m_infoName;            // TAVRIX_OPINAME
  TString m_infoPhone;           // TAVRIX_OPIPHONE
  TString m_infoCellular;        // TAVRIX_OPICPHON
  TString m_infoAddress1;        // TAVRIX_OPIADDR1
  TString m_infoAddress2;        // TAVRIX_OPIADDR2
  TString m_infoOther;           // TAVRIX_OPIMISC
  TString m_quickLoginKeyHash;   // TAVRIX_QLKEY (see TPasswordHash); empty: no key made
};

}  // namespace ov
