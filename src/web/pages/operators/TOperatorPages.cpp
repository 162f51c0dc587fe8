// The operator and group module's dispatcher and the stand-ins of its pages and data
// operations. One table per module word, one row per command word: whether the word is
// compared ignoring ASCII case, and what runs, with the Cancel buttons, the follow-ups of a
// delete and the redirects after a store. It keeps no state and takes no lock.
#include "web/pages/operators/TOperatorPages.h"

#include <span>

#include "foundation/AsciiCase.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov {

namespace {

constexpr const char* kGroupList = "group.list.xsi";
constexpr const char* kOperatorList = "operator.list.xsi";

struct TPageCall {
  TOperatorPages& pages;
  THttpServer& server;
  THttpConnection& connection;
  THttpRequest& request;
};

struct TCommandRow {
  const char* command;
  bool anyCase;
  void (*run)(TPageCall& call);
};

struct TModuleTable {
  const char* word;
  std::span<const TCommandRow> rows;
};

bool HasParam(const TPageCall& c, const char* name) {
  return c.request.FindParam(name, 0) != nullptr;
}

// An image button posts its name with a suffix ("btnCancel.x").
bool IsCancelled(const TPageCall& c) {
  return c.request.FindParamContaining("btnCancel", 0) != nullptr;
}

// After a delete: to "lasturl" when it is an address of this server, else to the list the
// record was in (an empty Location would only reload the delete).
void RedirectAfterDelete(TPageCall& c, const char* listUrl) {
  if (c.connection.HasResponded()) return;
  SendRedirect(c.server, c.connection, GetLocalLastUrl(c.request, listUrl).View());
}

void Redirect(TPageCall& c, const char* url) {
  if (!c.connection.HasResponded()) SendRedirect(c.server, c.connection, url);
}

const TCommandRow kGroupRows[] = {
    {"list", true, [](TPageCall& c) { c.pages.ListGroups(c.server, c.connection, c.request); }},
    {"edit", true,
     [](TPageCall& c) { c.pages.EditGroup(c.server, c.connection, c.request, TString()); }},
    {"new", true,
     [](TPageCall& c) { c.pages.EditGroup(c.server, c.connection, c.request, TString()); }},
    {"delete", false,
     [](TPageCall& c) {
       if (!c.pages.RemoveGroup(c.server, c.connection, c.request)) {
         RedirectAfterDelete(c, kGroupList);
       }
     }},
    {"confirmremove", true,
     [](TPageCall& c) { c.pages.ConfirmRemoveGroup(c.server, c.connection, c.request); }},
    {"control", true,
     [](TPageCall& c) {
       if (HasParam(c, "btnNew")) return c.pages.EditGroup(c.server, c.connection, c.request, {});
       if (!HasParam(c, "btnDelete")) return;
       if (!c.pages.RemoveGroup(c.server, c.connection, c.request) &&
           !c.connection.HasResponded()) {
         c.pages.ListGroups(c.server, c.connection, c.request);
       }
     }},
    {"store", true,
     [](TPageCall& c) {
       if (IsCancelled(c)) return c.pages.ListGroups(c.server, c.connection, c.request);
       TString message;
       if (!c.pages.ValidateGroupForm(c.server, c.connection, c.request, message)) {
         return c.pages.EditGroup(c.server, c.connection, c.request, message);
       }
       if (c.pages.StoreGroupForm(c.server, c.connection, c.request)) Redirect(c, kGroupList);
     }},
};

const TCommandRow kOperatorRows[] = {
    {"list", true,
     [](TPageCall& c) { c.pages.ListOperators(c.server, c.connection, c.request); }},
    {"mysettings", false,
     [](TPageCall& c) {
       c.pages.ShowOwnSettings(c.server, c.connection, c.request, true, TString());
     }},
    {"mysettings_store", false,
     [](TPageCall& c) {
       if (IsCancelled(c)) return Redirect(c, kHomePage);
       TString message;
       if (!c.pages.ValidateOwnSettingsForm(c.server, c.connection, c.request, message)) {
         return c.pages.ShowOwnSettings(c.server, c.connection, c.request, false, message);
       }
       if (c.pages.StoreOwnSettingsForm(c.server, c.connection, c.request)) {
         Redirect(c, kHomePage);
       }
     }},
    {"edit", true,
     [](TPageCall& c) {
       c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
     }},
    {"new", true,
     [](TPageCall& c) {
       c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
     }},
    {"delete", false,
     [](TPageCall& c) {
       if (!c.pages.RemoveOperator(c.server, c.connection, c.request)) {
         RedirectAfterDelete(c, kOperatorList);
       }
     }},
    {"confirmremove", true,
     [](TPageCall& c) { c.pages.ConfirmRemoveOperator(c.server, c.connection, c.request); }},
    {"control", true,
     [](TPageCall& c) {
       if (HasParam(c, "btnNew")) {
         return c.pages.EditOperator(c.server, c.connection, c.request, true, TString());
       }
       if (!HasParam(c, "btnDelete")) return;
       if (!c.pages.RemoveOperator(c.server, c.connection, c.request) &&
           !c.connection.HasResponded()) {
         c.pages.ListOperators(c.server, c.connection, c.request);
       }
     }},
    {"store", true,
     [](TPageCall& c) {
       if (IsCancelled(c)) return c.pages.ListOperators(c.server, c.connection, c.request);
       TString message;
       if (!c.pages.ValidateOperatorForm(c.server, c.connection, c.request, message)) {
         return c.pages.EditOperator(c.server, c.connection, c.request, false, message);
       }
       if (c.pages.StoreOperatorForm(c.server, c.connection, c.request)) {
         Redirect(c, kOperatorList);
       }
     }},
};

const TCommandRow kUserRows[] = {
    {"home", false,
     [](TPageCall& c) { c.pages.ShowUserHome(c.server, c.connection, c.request); }},
};

// Searched in this order; the first row that matches decides.
const TModuleTable kModules[] = {
    {"group", kGroupRows},
    {"operator", kOperatorRows},
    {"user", kUserRows},
};

const TCommandRow* FindRow(std::string_view moduleWord, std::string_view commandWord) {
  for (const TModuleTable& module : kModules) {
    if (moduleWord != module.word) continue;
    for (const TCommandRow& row : module.rows) {
      if (row.anyCase ? EqualsIgnoreCase(commandWord, row.command) : commandWord == row.command) {
        return &row;
      }
    }
    return nullptr;
  }
  return nullptr;
}

void NotFound(THttpServer& server, THttpConnection& connection) {
  server.SendStatus(connection, http::kNotFound);
}

}  // namespace

void TOperatorPages::Dispatch(THttpServer& server, std::string_view moduleWord,
                              THttpConnection& connection, THttpRequest& request,
                              std::string_view commandWord) {
  const TCommandRow* row = FindRow(moduleWord, commandWord);
  if (row == nullptr) return;
  TPageCall call{*this, server, connection, request};
  row->run(call);
  // "control" without a button is a word this module does not serve.
  const bool unserved = EqualsIgnoreCase(commandWord, "control") &&
                        !HasParam(call, "btnNew") && !HasParam(call, "btnDelete");
  if (!unserved && !connection.HasResponded()) {
    server.SendStatus(connection, http::kBadRequest);
  }
}

// ---- Stand-ins: the pages do not exist yet, the operations find nothing ----

void TOperatorPages::ListGroups(THttpServer& server, THttpConnection& connection,
                                THttpRequest&) {
  NotFound(server, connection);
}
void TOperatorPages::EditGroup(THttpServer& server, THttpConnection& connection, THttpRequest&,
                               const TString&) {
  NotFound(server, connection);
}
bool TOperatorPages::RemoveGroup(THttpServer& server, THttpConnection& connection,
                                 THttpRequest&) {
  NotFound(server, connection);
  return true;
}
void TOperatorPages::ConfirmRemoveGroup(THttpServer& server, THttpConnection& connection,
                                        THttpRequest&) {
  NotFound(server, connection);
}
bool TOperatorPages::ValidateGroupForm(THttpServer&, THttpConnection&, THttpRequest&,
                                       TString&) {
  return true;
}
bool TOperatorPages::StoreGroupForm(THttpServer& server, THttpConnection& connection,
                                    THttpRequest&) {
  NotFound(server, connection);
  return false;
}
void TOperatorPages::ListOperators(THttpServer& server, THttpConnection& connection,
                                   THttpRequest&) {
  NotFound(server, connection);
}
void TOperatorPages::ShowOwnSettings(THttpServer& server, THttpConnection& connection,
                                     THttpRequest&, bool, const TString&) {
  NotFound(server, connection);
}
bool TOperatorPages::ValidateOwnSettingsForm(THttpServer&, THttpConnection&, THttpRequest&,
                                             TString&) {
  return true;
}
bool TOperatorPages::StoreOwnSettingsForm(THttpServer& server, THttpConnection& connection,
                                          THttpRequest&) {
  NotFound(server, connection);
  return false;
}
void TOperatorPages::EditOperator(THttpServer& server, THttpConnection& connection,
                                  THttpRequest&, bool, const TString&) {
  NotFound(server, connection);
}
bool TOperatorPages::RemoveOperator(THttpServer& server, THttpConnection& connection,
                                    THttpRequest&) {
  NotFound(server, connection);
  return true;
}
void TOperatorPages::ConfirmRemoveOperator(THttpServer& server, THttpConnection& connection,
                                           THttpRequest&) {
  NotFound(server, connection);
}
bool TOperatorPages::ValidateOperatorForm(THttpServer&, THttpConnection&, THttpRequest&,
                                          TString&) {
  return true;
}
bool TOperatorPages::StoreOperatorForm(THttpServer& server, THttpConnection& connection,
                                       THttpRequest&) {
  NotFound(server, connection);
  return false;
}
void TOperatorPages::ShowUserHome(THttpServer& server, THttpConnection& connection,
                                  THttpRequest&) {
  NotFound(server, connection);
}

bool TOperatorPages::OperatorHasRight(uint32_t, uint32_t, TString&) { return false; }
bool TOperatorPages::OperatorHasRightByName(const TString&, uint32_t, TString&) {
  return false;
}
int64_t TOperatorPages::GetOperatorIdByName(const TString&, TString&) { return -1; }

}  // namespace ov
