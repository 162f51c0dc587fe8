// The operator and group module's dispatcher and the stand-ins of its pages and data
// operations. One table per module word, one row per command word: whether the word is
// compared ignoring ASCII case, and what runs, with the Cancel buttons, the follow-ups of a
// delete and the redirects after a store. It keeps no state and takes no lock.
#include "web/pages/operators/TOperatorPages.h"

#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/PageDispatch.h"

namespace ov {

namespace {

constexpr const char* kGroupList = "group.list.xsi";
constexpr const char* kOperatorList = "operator.list.xsi";

struct TOperatorCall : TPageCall {
  TOperatorPages& pages;
};

using TCommandRow = TPageRow<TOperatorCall>;

// The rows of this module: no Cancel button and no access check in the dispatcher (the
// store rows answer Cancel themselves, each page checks its own rights).
constexpr TCommandRow Row(const char* word, TWordCase wordCase, void (*run)(TOperatorCall&),
                          TRowEffect effect = TRowEffect::kView) {
  return {word, wordCase, 0, nullptr, run, effect};
}
// A command (acts on a GET from these pages only) and a form's store (POST only).
constexpr TRowEffect kCommand = TRowEffect::kAction;
constexpr TRowEffect kStore = TRowEffect::kStore;
constexpr TWordCase kAnyCase = TWordCase::kAnyCase;
constexpr TWordCase kExact = TWordCase::kExact;

bool HasParam(const TOperatorCall& c, const char* name) {
  return c.request.FindParam(name, 0) != nullptr;
}

bool IsCancelled(const TOperatorCall& c) { return IsCancelPosted(c.request); }

// After a delete: to "lasturl" when it is an address of this server, else to the list the
// record was in (an empty Location would only reload the delete).
void RedirectAfterDelete(TOperatorCall& c, const char* listUrl) {
  if (c.connection.HasResponded()) return;
  SendRedirect(c.server, c.connection, GetLocalLastUrl(c.request, listUrl).View());
}

void Redirect(TOperatorCall& c, const char* url) {
  if (!c.connection.HasResponded()) SendRedirect(c.server, c.connection, url);
}

const TCommandRow kGroupRows[] = {
    Row("list", kAnyCase,
        [](TOperatorCall& c) { c.pages.ListGroups(c.server, c.connection, c.request); }),
    Row("edit", kAnyCase,
        [](TOperatorCall& c) { c.pages.EditGroup(c.server, c.connection, c.request, TString()); }),
    Row("new", kAnyCase,
        [](TOperatorCall& c) { c.pages.EditGroup(c.server, c.connection, c.request, TString()); }),
    Row("delete", kExact,
        [](TOperatorCall& c) {
          if (!c.pages.RemoveGroup(c.server, c.connection, c.request)) {
            RedirectAfterDelete(c, kGroupList);
          }
        }, kCommand),
    Row("confirmremove", kAnyCase,
        [](TOperatorCall& c) { c.pages.ConfirmRemoveGroup(c.server, c.connection, c.request); }),
    Row("control", kAnyCase,
        [](TOperatorCall& c) {
          if (HasParam(c, "btnNew")) {
            return c.pages.EditGroup(c.server, c.connection, c.request, {});
          }
          // Without a button it is a word this module does not serve.
          if (!HasParam(c, "btnDelete")) {
            c.unserved = true;
            return;
          }
          if (!c.pages.RemoveGroup(c.server, c.connection, c.request) &&
              !c.connection.HasResponded()) {
            c.pages.ListGroups(c.server, c.connection, c.request);
          }
        }, kCommand),
    Row("store", kAnyCase,
        [](TOperatorCall& c) {
          if (IsCancelled(c)) return c.pages.ListGroups(c.server, c.connection, c.request);
          TString message;
          if (!c.pages.ValidateGroupForm(c.server, c.connection, c.request, message)) {
            return c.pages.EditGroup(c.server, c.connection, c.request, message);
          }
          if (c.pages.StoreGroupForm(c.server, c.connection, c.request)) Redirect(c, kGroupList);
        }, kStore),
};

const TCommandRow kOperatorRows[] = {
    Row("list", kAnyCase,
        [](TOperatorCall& c) { c.pages.ListOperators(c.server, c.connection, c.request); }),
    Row("mysettings", kExact,
        [](TOperatorCall& c) {
          c.pages.ShowOwnSettings(c.server, c.connection, c.request, true, TString());
        }),
    Row("mysettings_store", kExact,
        [](TOperatorCall& c) {
          if (IsCancelled(c)) return Redirect(c, kHomePage);
          TString message;
          if (!c.pages.ValidateOwnSettingsForm(c.server, c.connection, c.request, message)) {
            return c.pages.ShowOwnSettings(c.server, c.connection, c.request, false, message);
          }
          if (c.pages.StoreOwnSettingsForm(c.server, c.connection, c.request)) {
            Redirect(c, kHomePage);
          }
        }, kStore),
    Row("edit", kAnyCase,
        [](TOperatorCall& c) {
          c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
        }),
    Row("new", kAnyCase,
        [](TOperatorCall& c) {
          c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
        }),
    Row("delete", kExact,
        [](TOperatorCall& c) {
          if (!c.pages.RemoveOperator(c.server, c.connection, c.request)) {
            RedirectAfterDelete(c, kOperatorList);
          }
        }, kCommand),
    Row("confirmremove", kAnyCase,
        [](TOperatorCall& c) { c.pages.ConfirmRemoveOperator(c.server, c.connection, c.request); }),
    Row("control", kAnyCase,
        [](TOperatorCall& c) {
          if (HasParam(c, "btnNew")) {
            return c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
          }
          // Without a button it is a word this module does not serve.
          if (!HasParam(c, "btnDelete")) {
            c.unserved = true;
            return;
          }
          if (!c.pages.RemoveOperator(c.server, c.connection, c.request) &&
              !c.connection.HasResponded()) {
            c.pages.ListOperators(c.server, c.connection, c.request);
          }
        }, kCommand),
    Row("store", kAnyCase,
        [](TOperatorCall& c) {
          if (IsCancelled(c)) return c.pages.ListOperators(c.server, c.connection, c.request);
          TString message;
          if (!c.pages.ValidateOperatorForm(c.server, c.connection, c.request, message)) {
            return c.pages.EditOperator(c.server, c.connection, c.request, false, message);
          }
          if (c.pages.StoreOperatorForm(c.server, c.connection, c.request)) {
            Redirect(c, kOperatorList);
          }
        }, kStore),
};

const TCommandRow kUserRows[] = {
    Row("home", kExact,
        [](TOperatorCall& c) { c.pages.ShowUserHome(c.server, c.connection, c.request); }),
};

// Searched in this order; the first row that matches decides.
const TPageTable<TCommandRow> kModules[] = {
    {"group", kGroupRows},
    {"operator", kOperatorRows},
    {"user", kUserRows},
};

// A page that answered nothing gets 400.
constexpr TPageRules kRules{true};


}  // namespace

void TOperatorPages::Dispatch(THttpServer& server, std::string_view moduleWord,
                              THttpConnection& connection, THttpRequest& request,
                              std::string_view commandWord) {
  DispatchPage<TCommandRow>(kModules, moduleWord, commandWord, kRules, [&](const TCommandRow&) {
    return TOperatorCall{{server, connection, request, commandWord, false}, *this};
  });
}

// ---- Stand-ins: the operations find nothing (TOperatorModule gives the bodies) ----


bool TOperatorPages::OperatorHasRight(uint32_t, uint32_t, TString&) { return false; }
bool TOperatorPages::OperatorHasRightByName(const TString&, uint32_t, TString&) {
  return false;
}
int64_t TOperatorPages::GetOperatorIdByName(const TString&, TString&) { return -1; }
bool TOperatorPages::GetOperatorList(TNameValueList&, int, TString&) { return false; }
bool TOperatorPages::GetOperator(uint32_t, TNameValueList&, TString&) { return false; }
bool TOperatorPages::GetGroupSelectList(TNameValueList&, uint32_t, int, TString&) {
  return false;
}
bool TOperatorPages::StoreOperator(const TOperatorFields&, uint32_t, TStoredOperator&,
                                   TString&) {
  return false;
}
bool TOperatorPages::CanDeleteOperator(uint32_t, TString&) { return false; }
bool TOperatorPages::DeleteOperator(uint32_t, TString&) { return false; }
int TOperatorPages::CountOperatorsWithRight(uint32_t, TString&) { return 0; }
bool TOperatorPages::GetGroupList(TNameValueList&, int, TString&) { return false; }
bool TOperatorPages::GetGroup(uint32_t, TNameValueList&, TString&) { return false; }
int64_t TOperatorPages::GetGroupIdByName(const TString&, TString&) { return -1; }
uint32_t TOperatorPages::GetDefaultGroupId() { return 0; }
bool TOperatorPages::StoreGroup(uint32_t, const TString&, const TString&, bool,
                                const std::vector<uint32_t>&, uint32_t, TString&) {
  return false;
}
bool TOperatorPages::CanDeleteGroup(uint32_t, TString&) { return false; }
bool TOperatorPages::DeleteGroup(uint32_t, TString&) { return false; }
bool TOperatorPages::StoreOwnSettings(const TOperatorFields&, TString&, TString&) { return false; }

}  // namespace ov
