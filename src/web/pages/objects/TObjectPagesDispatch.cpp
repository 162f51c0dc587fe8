// The object module's dispatcher: one table per module word, one row per command word, each
// row naming its page and what the dispatcher itself answers (the Cancel buttons, the
// redirects after a store or a delete). It keeps no state and takes no lock, so any number of
// connection threads may run it at once on the one module object.
#include "core/TOperator.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/PageDispatch.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

// What one request carries to its row: the kit's call with the page base, and the quick-login
// operator and flag the list and NOC pages take.
struct TObjectCall : TPageCall {
  TObjectPages& pages;
  const TString& operatorName;
  bool quickLogin;
};

using TCommandRow = TPageRow<TObjectCall>;

// The store and delete pages leave a successful change to the dispatcher's redirect; a page
// that has answered anyway keeps its answer, so the browser never gets two.
void RedirectAfterChange(TObjectCall& c) {
  if (!c.connection.HasResponded()) RedirectToLastUrl(c.server, c.connection, c.request);
}

// The Cancel of the alarm acknowledgement: to "lasturl", or without one back to the agent's
// page.
void CancelAlarmAck(TObjectCall& c) {
  const TNameValue* last = c.request.FindParam("lasturl", 0);
  if (last == nullptr || last->GetValue().IsEmpty()) {
    const TNameValue* objectId = c.request.FindParam("objectid", 0);
    const TNameValue* agentId = c.request.FindParam("agentid", 0);
    const TString url = TString::Formatted("agent.info.xsi?objectid=%d&agentid=%d",
                                           objectId != nullptr ? objectId->GetInt() : 0,
                                           agentId != nullptr ? agentId->GetInt() : 0);
    return SendRedirect(c.server, c.connection, url.View());
  }
  RedirectToLastUrl(c.server, c.connection, c.request);
}

// The rows of this module: exact words, no access check in the dispatcher (each page checks
// its own rights), and a Cancel button where `cancel` is given.
constexpr void (*kNoCancel)(TObjectCall&) = nullptr;
constexpr void (*kCancelToLastUrl)(TObjectCall&) = &CancelToLastUrl<TObjectCall>;
constexpr TCommandRow Row(const char* word, void (*cancel)(TObjectCall&),
                          void (*run)(TObjectCall&), TRowEffect effect = TRowEffect::kView) {
  return {word, TWordCase::kExact, 0, cancel, run, effect};
}
// A command link (acts on a GET from these pages only) and a form's store (POST only).
constexpr TCommandRow Command(const char* word, void (*cancel)(TObjectCall&),
                              void (*run)(TObjectCall&)) {
  return Row(word, cancel, run, TRowEffect::kAction);
}
constexpr TCommandRow Store(const char* word, void (*cancel)(TObjectCall&),
                            void (*run)(TObjectCall&)) {
  return Row(word, cancel, run, TRowEffect::kStore);
}

const TCommandRow kObjectRows[] = {
    Row("list", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectListPage(c.server, c.connection, c.request); }),
    Row("createdep", kNoCancel,
        [](TObjectCall& c) {
          c.pages.CreateDepPage(c.server, c.connection, c.request, TString());
        }),
    Store("create_dependency", kCancelToLastUrl,
        [](TObjectCall& c) { c.pages.CreateDependencyPage(c.server, c.connection, c.request); }),
    Command("cancelautoscan", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectCancelAutoscan(c.server, c.connection, c.request); }),
    Row("import", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectImportPage(c.server, c.connection, c.request); }),
    Store("doimport", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectDoImportPage(c.server, c.connection, c.request); }),
    Row("noc", kNoCancel,
        [](TObjectCall& c) {
          c.pages.ObjectNocPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Row("enum1", kNoCancel,
        [](TObjectCall& c) { c.pages.Enum1Page(c.server, c.connection, c.request); }),
    Row("enumerate2", kNoCancel,
        [](TObjectCall& c) { c.pages.Enumerate2Page(c.server, c.connection, c.request); }),
    Row("enumerate3", kNoCancel,
        [](TObjectCall& c) { c.pages.Enumerate3Page(c.server, c.connection, c.request); }),
    Row("new", kNoCancel,
        [](TObjectCall& c) {
          c.pages.ObjectEditPage(c.server, c.connection, c.request, TString());
        }),
    Command("delete", kNoCancel,
        [](TObjectCall& c) {
          if (!c.pages.ObjectDeletePage(c.server, c.connection, c.request)) RedirectAfterChange(c);
        }),
    Command("activate", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectActivatePage(c.server, c.connection, c.request); }),
    Row("autoscan_first", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectAutoscanFirst(c.server, c.connection, c.request); }),
    Command("autoscan_start", kCancelToLastUrl,
        [](TObjectCall& c) { c.pages.ObjectAutoscanStart(c.server, c.connection, c.request); }),
    Row("autoscan_status", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectAutoscanStatus(c.server, c.connection, c.request); }),
    Row("info", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectInfoPage(c.server, c.connection, c.request); }),
    Row("confirmremove", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectConfirmRemove(c.server, c.connection, c.request); }),
    Row("edit", kNoCancel,
        [](TObjectCall& c) {
          c.pages.ObjectEditPage(c.server, c.connection, c.request, TString());
        }),
    Store("store", kCancelToLastUrl,
        [](TObjectCall& c) {
          TString error;
          if (!c.pages.ValidateObjectForm(c.request, error)) {
            return c.pages.ObjectEditPage(c.server, c.connection, c.request, error);
          }
          if (!c.pages.ObjectStore(c.server, c.connection, c.request)) RedirectAfterChange(c);
        }),
    Row("agents", kNoCancel,
        [](TObjectCall& c) { c.pages.ObjectAgents(c.server, c.connection, c.request); }),
};

const TCommandRow kAgentRows[] = {
    Row("list", kNoCancel,
        [](TObjectCall& c) {
          c.pages.AgentList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Row("uptimelist", kNoCancel,
        [](TObjectCall& c) {
          c.pages.AgentUptimeList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Command("activate", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentActivatePage(c.server, c.connection, c.request); }),
    Command("dumpgraph", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentDumpGraphPage(c.server, c.connection, c.request); }),
    Command("testnow", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentTestNowPage(c.server, c.connection, c.request); }),
    Row("minilist", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentMiniList(c.server, c.connection, c.request); }),
    Row("typelist", kNoCancel,
        [](TObjectCall& c) {
          c.pages.AgentTypeList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Row("typelist_shownode", kNoCancel,
        [](TObjectCall& c) {
          c.pages.SetAgentTypeNodeState(c.server, c.connection, c.request,
                                        TObjectPages::IsCommand(c.command, "typelist_hidenode"));
        }),
    Row("typelist_hidenode", kNoCancel,
        [](TObjectCall& c) {
          c.pages.SetAgentTypeNodeState(c.server, c.connection, c.request,
                                        TObjectPages::IsCommand(c.command, "typelist_hidenode"));
        }),
    Row("new", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentNewPage(c.server, c.connection, c.request); }),
    Store("addagents", kCancelToLastUrl,
        [](TObjectCall& c) { c.pages.AddAgentsPage(c.server, c.connection, c.request); }),
    Row("ack", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentAckPage(c.server, c.connection, c.request); }),
    Store("alarm_ack", CancelAlarmAck,
        [](TObjectCall& c) { c.pages.AgentAlarmAckPage(c.server, c.connection, c.request); }),
    Row("info", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentInfoPage(c.server, c.connection, c.request); }),
    Row("confirmremove", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentConfirmRemove(c.server, c.connection, c.request); }),
    Command("delete", kNoCancel,
        [](TObjectCall& c) {
          if (!c.pages.AgentDelete(c.server, c.connection, c.request)) RedirectAfterChange(c);
        }),
    Row("edit", kCancelToLastUrl,
        [](TObjectCall& c) { c.pages.AgentEditPage(c.server, c.connection, c.request); }),
    Row("autoscan_first", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentAutoscanFirst(c.server, c.connection, c.request); }),
    Command("autoscan_start", kCancelToLastUrl,
        [](TObjectCall& c) { c.pages.AgentAutoscanStart(c.server, c.connection, c.request); }),
    Row("autoscan_status", kNoCancel,
        [](TObjectCall& c) { c.pages.AgentAutoscanStatus(c.server, c.connection, c.request); }),
    Store("store", kCancelToLastUrl,
        [](TObjectCall& c) {
          if (c.pages.AgentStorePage(c.server, c.connection, c.request) == 2) {
            RedirectAfterChange(c);
          }
        }),
};

const TCommandRow kIndexRows[] = {
    Row("", kNoCancel,
        [](TObjectCall& c) { c.pages.IndexHome(c.server, c.connection, c.request); }),
    Row("logsearch", kNoCancel,
        [](TObjectCall& c) { c.pages.IndexLogSearch(c.server, c.connection, c.request); }),
};

// Both node pages admit a session that may read or change networks (0x200 | 0x400).
constexpr uint32_t kNetworkNodeRights =
    TOperator::kRightNetworksRead | TOperator::kRightNetworksWrite;

void NetworkListNode(TObjectCall& c) {
  c.pages.NetworkNodeShowHidePage(c.server, c.connection, c.request,
                                  TObjectPages::IsCommand(c.command, "list_hidenode"), 2,
                                  kNetworkNodeRights, "network.list.xsi");
}

void NetworkTypeListNode(TObjectCall& c) {
  c.pages.NetworkNodeShowHidePage(c.server, c.connection, c.request,
                                  TObjectPages::IsCommand(c.command, "typelist_hidenode"), 3,
                                  kNetworkNodeRights, "network.byagent.xsi");
}

const TCommandRow kNetworkRows[] = {
    Row("list", kNoCancel,
        [](TObjectCall& c) {
          c.pages.NetworkListPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Row("noc", kNoCancel,
        [](TObjectCall& c) {
          c.pages.NetworkNocPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
        }),
    Row("info", kNoCancel,
        [](TObjectCall& c) { c.pages.NetworkInfoPage(c.server, c.connection, c.request); }),
    Row("byagent", kNoCancel,
        [](TObjectCall& c) { c.pages.NetworkByAgentPage(c.server, c.connection, c.request); }),
    Row("confirmremove", kNoCancel,
        [](TObjectCall& c) {
          c.pages.NetworkConfirmRemovePage(c.server, c.connection, c.request);
        }),
    Row("list_shownode", kNoCancel, NetworkListNode),
    Row("list_hidenode", kNoCancel, NetworkListNode),
    Row("typelist_shownode", kNoCancel, NetworkTypeListNode),
    Row("typelist_hidenode", kNoCancel, NetworkTypeListNode),
    Command("activate", kNoCancel,
        [](TObjectCall& c) { c.pages.NetworkActivatePage(c.server, c.connection, c.request); }),
    Command("delete", kNoCancel,
        [](TObjectCall& c) { c.pages.NetworkDeletePage(c.server, c.connection, c.request); }),
    Row("new", kNoCancel,
        [](TObjectCall& c) {
          c.pages.NetworkNewPage(c.server, c.connection, c.request, TString());
        }),
    Row("edit", kNoCancel,
        [](TObjectCall& c) {
          c.pages.NetworkEditPage(c.server, c.connection, c.request, TString());
        }),
    Store("store", kCancelToLastUrl,
        [](TObjectCall& c) {
          TString error;
          if (!c.pages.ValidateNetworkForm(c.server, c.connection, c.request, error)) {
            return c.pages.NetworkEditPage(c.server, c.connection, c.request, error);
          }
          if (!c.pages.NetworkStorePage(c.server, c.connection, c.request)) RedirectAfterChange(c);
        }),
};

const TPageTable<TCommandRow> kModules[] = {
    {"object", kObjectRows},
    {"agent", kAgentRows},
    {"index", kIndexRows},
    {"network", kNetworkRows},
};

// The object module's dispatcher answers no access refusal itself, and a page that stopped
// without a word (a missing id or form field) gets 400.
constexpr TPageRules kRules{true};

}  // namespace

void TObjectPages::Dispatch(THttpServer& server, std::string_view moduleWord,
                            THttpConnection& connection, THttpRequest& request,
                            std::string_view commandWord) {
  DispatchPage(server, moduleWord, connection, request, commandWord, TString(), false);
}

void TObjectPages::DispatchQuickLogin(THttpServer& server, std::string_view moduleWord,
                                      THttpConnection& connection, THttpRequest& request,
                                      std::string_view commandWord, const TString& operatorName) {
  DispatchPage(server, moduleWord, connection, request, commandWord, operatorName, true);
}

void TObjectPages::DispatchPage(THttpServer& server, std::string_view moduleWord,
                                THttpConnection& connection, THttpRequest& request,
                                std::string_view commandWord, const TString& operatorName,
                                bool quickLogin) {
  ov::DispatchPage<TCommandRow>(kModules, moduleWord, commandWord, kRules, [&](const TCommandRow&) {
    return TObjectCall{
        {server, connection, request, commandWord, false}, *this, operatorName, quickLogin};
  });
}

}  // namespace ov
