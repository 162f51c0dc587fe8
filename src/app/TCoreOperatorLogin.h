// The web server's operator check over the manager's operator records: until the operator
// module of the web pages is built, the login, the rights of a named operator and the quick
// login's key are checked here directly. Every check takes the operators lock for reading
// (9000 ms) and compares names exactly; password and key hashes are verified after the lock
// is given back, so a slow hash never holds up the operators. Thread-safe.
#pragma once

#include "web/TOperatorLoginCheck.h"

namespace ov {

class TTavrixCore;

class TCoreOperatorLogin final : public TOperatorLoginCheck {
 public:
  explicit TCoreOperatorLogin(TTavrixCore& core) : m_core(core) {}

  bool Login(const TString& name, const TString& password, TLoginInfo& info,
             TString& error) override;
  uint32_t GetOperatorRights(const TString& name, TString& error, bool waitWithoutLimit) override;
  bool OperatorExists(const TString& name) override;
  bool CheckQuickLoginKey(const TString& name, const TString& key) override;

 private:
  TTavrixCore& m_core;
};

}  // namespace ov
