// TOperatorModule: the operator and group module over the central manager's operators and
// groups, and the web server's login check. The manager makes it in its constructor, before
// any server starts, and deletes it after the server has stopped; the server only borrows it.
// Every operation takes the manager's list locks itself (readers, 9000 ms unless it says
// otherwise) and keeps no state between calls, so any number of threads may call it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/IOperatorModule.h"
#include "core/IPageContext.h"
#include "core/TListLocks.h"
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
  bool GetOperatorList(TNameValueList& result, int sortIndex, TString& error) override;
  bool GetOperator(uint32_t operatorId, TNameValueList& result, TString& error) override;
  bool GetOperatorNames(const TPtrArray<uint32_t>& ids, TPropertyRecord& result,
                        TString& error) override;
  bool GetGroupSelectList(TNameValueList& result, uint32_t operatorId, int sortIndex,
                          TString& error) override;

  // ---- The operator form's operations ----
  // Under the operators lock (writer). A stored rights mask is MergeRights of the editor's;
  // an operator left with the quick-login right and no key, or asked for a new one, gets a
  // new key (its hash stored), handed back once in `stored`.
  bool StoreOperator(const TOperatorFields& fields, uint32_t editorRights,
                     TStoredOperator& stored, TString& error) override;
  bool CanDeleteOperator(uint32_t operatorId, TString& error) override;
  // The operators and operator-groups locks (writers) through one guard, then the manager's
  // delete, which takes the scheduler and the object locks after them itself.
  bool DeleteOperator(uint32_t operatorId, TString& error) override;
  int CountOperatorsWithRight(uint32_t rights, TString& error) override;
  bool StoreOwnSettings(const TOperatorFields& fields, TString& login, TString& error) override;
  // Under the operators lock (writer): the stored setting changes.
  bool CloseSetupGuide(const TString& login) override;

  // ---- Groups ----
  bool GetGroupList(TNameValueList& result, int sortIndex, TString& error) override;
  int64_t GetGroupIdByName(const TString& name, TString& error) override;
  uint32_t GetDefaultGroupId() override;
  // Under the operator-groups lock (writer).
  bool StoreGroup(uint32_t groupId, const TString& name, const TString& description,
                  bool makeDefault, const std::vector<uint32_t>& members, uint32_t managerId,
                  TString& error) override;
  bool CanDeleteGroup(uint32_t groupId, TString& error) override;
  // The operator-groups lock (writer) through one guard, then the manager's delete, which
  // takes the scheduler, the trees and the object locks after it itself.
  bool DeleteGroup(uint32_t groupId, TString& error) override;
  void GetGroupEmailAddresses(uint32_t groupId, uint32_t operatorId,
                              TPtrArray<TString>& addresses) override;

 private:
  static constexpr uint32_t kDefaultLockTimeoutMs = 9000;

  // The groups (all, or those holding *memberId) as group rows, ordered by `sortIndex`.
  bool CollectGroups(TNameValueList& result, const uint32_t* memberId, int sortIndex,
                     TString& error);

  IPageContext& m_context;
  const uint32_t m_lockTimeoutMs;
};

}  // namespace ov
