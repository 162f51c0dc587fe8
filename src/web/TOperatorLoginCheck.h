// How the web server checks operators: the login, the rights of a named operator and the
// quick login's key. The operator module implements it; without that module the program
// hands in a check over the manager's operator records. Called from many connection
// threads at once; must outlive the server's Stop.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "web/ModuleLocks.h"

namespace ov {

class TOperatorLoginCheck {
 public:
  // What a successful login copies into the new session.
  struct TLoginInfo {
    uint32_t m_rights = 0;
    bool m_showTips = false;
    bool m_simpleInterface = false;
    bool m_showSetupGuide = false;
    uint32_t m_compressionKb = 0;  // 0: never compress
  };

  static constexpr const char* kLoginFailed =
      "Login failed<p>Check username and password again, both fields are case-sensitive";
  static constexpr const char* kLocked = kListsLockedText;
  static constexpr const char* kOperatorDeleted = "Operator has been deleted";

  virtual ~TOperatorLoginCheck() = default;

  // True when an operator's login name equals `name` exactly and its password is `password`
  // (case-sensitive); fills `info`. False with the reason in `error` otherwise (also when the
  // operators' lock is not had within 9000 ms).
  virtual bool Login(const TString& name, const TString& password, TLoginInfo& info,
                     TString& error) = 0;
  // The rights mask of the operator named exactly `name`; 0 with the reason in `error` when
  // there is none or the operators' lock is not had (within 9000 ms, or without limit when
  // `waitWithoutLimit`).
  virtual uint32_t GetOperatorRights(const TString& name, TString& error,
                                     bool waitWithoutLimit) = 0;
  // True when an operator's login name equals `name` exactly.
  virtual bool OperatorExists(const TString& name) = 0;
  // True when `key` is the quick-login access key made for that operator. False when the
  // operator has no key, the key differs or the lock is not had.
  virtual bool CheckQuickLoginKey(const TString& name, const TString& key) = 0;
};

}  // namespace ov
