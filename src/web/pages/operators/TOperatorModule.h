// TOperatorModule: the operator and group module over the central manager's operators and
// groups, and the web server's login check. The manager makes it in its constructor, before
// any server starts, and deletes it after the server has stopped; the server only borrows it.
// Every operation takes the manager's list locks itself (readers, 9000 ms unless it says
// otherwise) and keeps no state between calls, so any number of threads may call it.
#pragma once

#include <cstdint>

#include "core/IOperatorModule.h"
#include "core/IPageContext.h"
#include "web/TOperatorLoginCheck.h"
#include "web/pages/operators/TOperatorPages.h"

namespace ov {

class TOperatorModule final : public TOperatorPages,
                              public IOperatorModule,
                              public TOperatorLoginCheck {
 public:
  // `lockTimeoutMs`: how long an operation waits for a list lock (tests shorten it).
  explicit TOperatorModule(IPageContext& context, uint32_t lockTimeoutMs = kDefaultLockTimeoutMs)
      : m_context(context), m_lockTimeoutMs(lockTimeoutMs) {}

  // ---- The login check ----
  // The stored password hash is verified after the operators lock is given back (a decoy
  // hash stands in for an unknown name), and an unknown name and a wrong password get the
  // same kLoginFailed, so neither the answer nor its time tells which names exist.
  bool Login(const TString& name, const TString& password, TLoginInfo& info,
             TString& error) override;
  uint32_t GetOperatorRights(const TString& name, TString& error, bool waitWithoutLimit) override;
  // False without a text when the lock is not had.
  bool OperatorExists(const TString& name) override;
  // Every refusal computes one key digest, like an acceptance.
  bool CheckQuickLoginKey(const TString& name, const TString& key) override;

  // ---- Rights ----
  bool OperatorHasRight(uint32_t operatorId, uint32_t rights, TString& error) override;
  bool OperatorHasRightByName(const TString& login, uint32_t rights, TString& error) override;
  int64_t GetOperatorIdByName(const TString& login, TString& error) override;

  // ---- What other modules ask ----
  bool GetGroup(uint32_t groupId, TNameValueList& result, TString& error) override;

 private:
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
};

}  // namespace ov
