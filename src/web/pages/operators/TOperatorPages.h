// TOperatorPages: the page base of the module that serves the first path words "operator",
// "group" and "user". Its dispatcher picks one page per command word; the pages and the
// data operations here are stand-ins (the pages answer 404, the operations false, 0 or -1)
// that TOperatorModule and the page files override. No state of its own; called from many
// connection threads at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TString.h"
#include "web/TWebModule.h"

namespace ov {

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
};

}  // namespace ov
