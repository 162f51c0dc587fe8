// TOperatorPages: the page base of the module that serves the first path words "operator",
// "group" and "user". Its dispatcher picks one page per command word; the pages and the
// data operations here are stand-ins (the pages answer 404, the operations false, 0 or -1)
// that TOperatorModule and the page files override. No state of its own; called from many
// connection threads at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/TNameValueList.h"
#include "foundation/TString.h"
#include "web/TWebModule.h"

namespace ov {

class TTemplateParams;

// What the operator form stores: the posted fields, trimmed; `rights` is the posted boxes'
// mask, which the store merges with the stored one by the editor's own rights.
struct TOperatorFields {
  uint32_t id = 0;  // 0: a new operator
  TString login;    // used only for a new operator
  TString password;  // "******": the stored one is kept
  TString description;
  TString email;
  TString sms;
  TString pageGate;
  uint32_t rights = 0;
  bool showTips = false;
  bool simpleInterface = false;
  bool showWizard = false;
  uint32_t thresholdKb = 0;
  TString infoName;
  TString infoPhone;
  TString infoCell;
  TString address1;
  TString address2;
  TString additional;
  bool newAccessKey = false;  // "btnNewAccessKey": a new quick-login key replaces the old
};

// What a store of the operator form did: the operator's login, its stored rights mask, and
// the quick-login key when the store made one (the only time it can be shown).
struct TStoredOperator {
  TString login;
  uint32_t rights = 0;
  TString accessKey;
};

class TOperatorPages : public TWebModule {
 public:
  TOperatorPages() = default;
  ~TOperatorPages() override = default;
  TOperatorPages(const TOperatorPages&) = delete;
  TOperatorPages& operator=(const TOperatorPages&) = delete;

  // One table per module word (compared exactly); a command word is compared ignoring ASCII
  // case or exactly, as its row says. A word without a row (and "control" without a button)
  // is left unanswered, so the server answers 404; a page that answered nothing gets 400.
  void Dispatch(THttpServer& server, std::string_view moduleWord, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override;

  // ---- Pages ----
  // Each answers the request itself. The remove pages return true when they showed the
  // message page (a refusal), false when the dispatcher's follow-up is due; the form checks
  // return false with the message when the form cannot be stored; the store pages return
  // true when the dispatcher's redirect to the list is due.
  virtual void ListGroups(THttpServer& server, THttpConnection& connection,
                          THttpRequest& request);
  virtual void EditGroup(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                         const TString& message);
  virtual bool RemoveGroup(THttpServer& server, THttpConnection& connection,
                           THttpRequest& request);
  virtual void ConfirmRemoveGroup(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request);
  virtual bool ValidateGroupForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, TString& message);
  virtual bool StoreGroupForm(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);

  virtual void ListOperators(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request);
  virtual void ShowOwnSettings(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, bool firstShow, const TString& message);
  virtual bool ValidateOwnSettingsForm(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request, TString& message);
  virtual bool StoreOwnSettingsForm(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request);
  virtual void EditOperator(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request, bool firstShow, const TString& message);
  virtual bool RemoveOperator(THttpServer& server, THttpConnection& connection,
                              THttpRequest& request);
  virtual void ConfirmRemoveOperator(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request);
  virtual bool ValidateOperatorForm(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request, TString& message);
  virtual bool StoreOperatorForm(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request);

  virtual void ShowUserHome(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);

  // ---- Data operations (TOperatorModule gives the bodies) ----
  // True when the operator with that id (or login name) has any of `rights`; false when
  // there is none, with the lock text in `error` when the operators lock is not had.
  virtual bool OperatorHasRight(uint32_t operatorId, uint32_t rights, TString& error);
  virtual bool OperatorHasRightByName(const TString& login, uint32_t rights, TString& error);
  // The id of the operator with that login name; -1 when there is none (no text) or the
  // lock is not had (the lock text).
  virtual int64_t GetOperatorIdByName(const TString& login, TString& error);

  // One child record per operator (username, operatorid, description, alarmgroup,
  // availablenow), ordered by `sortIndex`: -1 none, 1 alarmgroup, 2 description, any other
  // login name. False with the lock text.
  virtual bool GetOperatorList(TNameValueList& result, int sortIndex, TString& error);
  // The operator's values as pairs; false with "Operator does not exist" or the lock text.
  virtual bool GetOperator(uint32_t operatorId, TNameValueList& result, TString& error);
  // One child record per group that holds the operator (groupname, groupdescription,
  // groupid, default), ordered by `sortIndex`: -1 none, 1 description, any other name.
  virtual bool GetGroupSelectList(TNameValueList& result, uint32_t operatorId, int sortIndex,
                                  TString& error);
  // A new operator (id 0) or a stored one. `editorRights`: the rights of the operator who
  // stores; he sets or clears only the bits he holds (see MergeRights). False with
  // "Operator has been deleted", "An operator with this username already exists" or the
  // lock text.
  virtual bool StoreOperator(const TOperatorFields& fields, uint32_t editorRights,
                             TStoredOperator& stored, TString& error);
  // False with the refusal: the last operator, the last with the operators-and-groups write
  // right.
  virtual bool CanDeleteOperator(uint32_t operatorId, TString& error);
  virtual bool DeleteOperator(uint32_t operatorId, TString& error);
  // The operators whose mask has any bit of `rights`; 0 with the lock text.
  virtual int CountOperatorsWithRight(uint32_t rights, TString& error);

  // ---- Groups ----
  // One child record per group (groupname, groupdescription, groupid, default), ordered by
  // `sortIndex` as GetGroupSelectList. False with the lock text.
  virtual bool GetGroupList(TNameValueList& result, int sortIndex, TString& error);
  // The group's pairs (groupname, groupdescription, groupid, default, leaderid, one
  // operatorid per member); false with "Group not found" or the lock text.
  virtual bool GetGroup(uint32_t groupId, TNameValueList& result, TString& error);
  // The id of the group named exactly so; -1 when none, with the lock text when not had.
  virtual int64_t GetGroupIdByName(const TString& name, TString& error);
  virtual uint32_t GetDefaultGroupId();
  // A new group (id 0) or a stored one replaced as a whole: name, description, members in
  // order and manager (0: none); `makeDefault` makes it the default group (a cleared box
  // never unsets one). False with "Group not found" or the lock text.
  virtual bool StoreGroup(uint32_t groupId, const TString& name, const TString& description,
                          bool makeDefault, const std::vector<uint32_t>& members,
                          uint32_t managerId, TString& error);
  // False with "Illegal to remove the last group" or "Illegal to remove the default group".
  virtual bool CanDeleteGroup(uint32_t groupId, TString& error);
  virtual bool DeleteGroup(uint32_t groupId, TString& error);

  // The own-settings form's store on the operator `fields.id`: password (unless empty or
  // "******"), mail addresses, SMS numbers, PageGate id, the three flags and the threshold;
  // `login` gets his login name. False with "Operator has been deleted" or the lock text.
  virtual bool StoreOwnSettings(const TOperatorFields& fields, TString& login, TString& error);

  // The mask an editor holding `editorRights` stores when he posts `posted` over `stored`:
  // each bit he may hand out as posted, every other bit as stored. He may hand out his own
  // bits and the read bit of each write bit he holds; a system administrator every bit. The
  // own-objects-only limit (0x80) may be set by anyone, cleared only by an editor who is not
  // held by it himself.
  static uint32_t MergeRights(uint32_t editorRights, uint32_t posted, uint32_t stored);

 protected:
  // The delete confirmations' links: the request's "nexturl" and "lasturl", each only when it
  // is an address of this server.
  static void AddReturnLinks(const THttpRequest& request, TTemplateParams& variables);
};

}  // namespace ov
