// The object module's dispatcher: one table per module word, one row per command word, each
// row naming its page and what the dispatcher itself answers (the Cancel buttons, the
// redirects after a store or a delete). It keeps no state and takes no lock, so any number of
// connection threads may run it at once on the one module object.
#include <span>

#include "core/TOperator.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

// What one request carries to its row.
struct TPageCall {
  TObjectPages& pages;
  THttpServer& server;
  THttpConnection& connection;
  THttpRequest& request;
  std::string_view command;
  const TString& operatorName;
  bool quickLogin;
};

// How a row treats a posted parameter whose name contains "btnCancel" (an image button
// posts "btnCancel.x"): not at all, a redirect to "lasturl", or that redirect with the
// alarm acknowledgement's own return to the agent's page.
enum class TCancel { kNone, kLastUrl, kAlarmAck };

struct TCommandRow {
  const char* command;
  TCancel cancel;
  void (*run)(TPageCall& call);
};

struct TModuleTable {
  const char* word;
  std::span<const TCommandRow> rows;
};

// The store and delete pages leave a successful change to the dispatcher's redirect; a page
// that has answered anyway keeps its answer, so the browser never gets two.
void RedirectAfterChange(TPageCall& c) {
  if (!c.connection.HasResponded()) RedirectToLastUrl(c.server, c.connection, c.request);
}

void Cancel(TPageCall& c, TCancel kind) {
  if (kind == TCancel::kAlarmAck) {
    const TNameValue* last = c.request.FindParam("lasturl", 0);
    if (last == nullptr || last->GetValue().IsEmpty()) {
      const TNameValue* objectId = c.request.FindParam("objectid", 0);
      const TNameValue* agentId = c.request.FindParam("agentid", 0);
      const TString url = TString::Formatted("agent.info.xsi?objectid=%d&agentid=%d",
                                             objectId != nullptr ? objectId->GetInt() : 0,
                                             agentId != nullptr ? agentId->GetInt() : 0);
      return SendRedirect(c.server, c.connection, url.View());
    }
  }
  RedirectToLastUrl(c.server, c.connection, c.request);
}

const TCommandRow kObjectRows[] = {
    {"list", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectListPage(c.server, c.connection, c.request); }},
    {"createdep", TCancel::kNone,
     [](TPageCall& c) { c.pages.CreateDepPage(c.server, c.connection, c.request, TString()); }},
    {"create_dependency", TCancel::kLastUrl,
     [](TPageCall& c) { c.pages.CreateDependencyPage(c.server, c.connection, c.request); }},
    {"cancelautoscan", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectCancelAutoscan(c.server, c.connection, c.request); }},
    {"import", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectImportPage(c.server, c.connection, c.request); }},
    {"doimport", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectDoImportPage(c.server, c.connection, c.request); }},
    {"noc", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.ObjectNocPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"enum1", TCancel::kNone,
     [](TPageCall& c) { c.pages.Enum1Page(c.server, c.connection, c.request); }},
    {"enumerate2", TCancel::kNone,
     [](TPageCall& c) { c.pages.Enumerate2Page(c.server, c.connection, c.request); }},
    {"enumerate3", TCancel::kNone,
     [](TPageCall& c) { c.pages.Enumerate3Page(c.server, c.connection, c.request); }},
    {"new", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectEditPage(c.server, c.connection, c.request, TString()); }},
    {"delete", TCancel::kNone,
     [](TPageCall& c) {
       if (!c.pages.ObjectDeletePage(c.server, c.connection, c.request)) RedirectAfterChange(c);
     }},
    {"activate", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectActivatePage(c.server, c.connection, c.request); }},
    {"autoscan_first", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectAutoscanFirst(c.server, c.connection, c.request); }},
    {"autoscan_start", TCancel::kLastUrl,
     [](TPageCall& c) { c.pages.ObjectAutoscanStart(c.server, c.connection, c.request); }},
    {"autoscan_status", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectAutoscanStatus(c.server, c.connection, c.request); }},
    {"info", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectInfoPage(c.server, c.connection, c.request); }},
    {"confirmremove", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectConfirmRemove(c.server, c.connection, c.request); }},
    {"edit", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectEditPage(c.server, c.connection, c.request, TString()); }},
    {"store", TCancel::kLastUrl,
     [](TPageCall& c) {
       TString error;
       if (!c.pages.ValidateObjectForm(c.request, error)) {
         return c.pages.ObjectEditPage(c.server, c.connection, c.request, error);
       }
       if (!c.pages.ObjectStore(c.server, c.connection, c.request)) RedirectAfterChange(c);
     }},
    {"agents", TCancel::kNone,
     [](TPageCall& c) { c.pages.ObjectAgents(c.server, c.connection, c.request); }},
};

const TCommandRow kAgentRows[] = {
    {"list", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.AgentList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"uptimelist", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.AgentUptimeList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"activate", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentActivatePage(c.server, c.connection, c.request); }},
    {"dumpgraph", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentDumpGraphPage(c.server, c.connection, c.request); }},
    {"testnow", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentTestNowPage(c.server, c.connection, c.request); }},
    {"minilist", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentMiniList(c.server, c.connection, c.request); }},
    {"typelist", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.AgentTypeList(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"typelist_shownode", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.SetAgentTypeNodeState(c.server, c.connection, c.request,
                                     TObjectPages::IsCommand(c.command, "typelist_hidenode"));
     }},
    {"typelist_hidenode", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.SetAgentTypeNodeState(c.server, c.connection, c.request,
                                     TObjectPages::IsCommand(c.command, "typelist_hidenode"));
     }},
    {"new", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentNewPage(c.server, c.connection, c.request); }},
    {"addagents", TCancel::kLastUrl,
     [](TPageCall& c) { c.pages.AddAgentsPage(c.server, c.connection, c.request); }},
    {"ack", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentAckPage(c.server, c.connection, c.request); }},
    {"alarm_ack", TCancel::kAlarmAck,
     [](TPageCall& c) { c.pages.AgentAlarmAckPage(c.server, c.connection, c.request); }},
    {"info", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentInfoPage(c.server, c.connection, c.request); }},
    {"confirmremove", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentConfirmRemove(c.server, c.connection, c.request); }},
    {"delete", TCancel::kNone,
     [](TPageCall& c) {
       if (!c.pages.AgentDelete(c.server, c.connection, c.request)) RedirectAfterChange(c);
     }},
    {"edit", TCancel::kLastUrl,
     [](TPageCall& c) { c.pages.AgentEditPage(c.server, c.connection, c.request); }},
    {"autoscan_first", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentAutoscanFirst(c.server, c.connection, c.request); }},
    {"autoscan_start", TCancel::kLastUrl,
     [](TPageCall& c) { c.pages.AgentAutoscanStart(c.server, c.connection, c.request); }},
    {"autoscan_status", TCancel::kNone,
     [](TPageCall& c) { c.pages.AgentAutoscanStatus(c.server, c.connection, c.request); }},
    {"store", TCancel::kLastUrl,
     [](TPageCall& c) {
       if (c.pages.AgentStorePage(c.server, c.connection, c.request) == 2) {
         RedirectAfterChange(c);
       }
     }},
};

const TCommandRow kIndexRows[] = {
    {"", TCancel::kNone,
     [](TPageCall& c) { c.pages.IndexHome(c.server, c.connection, c.request); }},
    {"logsearch", TCancel::kNone,
     [](TPageCall& c) { c.pages.IndexLogSearch(c.server, c.connection, c.request); }},
};

// Both node pages admit a session that may read or change networks (0x200 | 0x400).
constexpr uint32_t kNetworkNodeRights =
    TOperator::kRightNetworksRead | TOperator::kRightNetworksWrite;

void NetworkListNode(TPageCall& c) {
  c.pages.NetworkNodeShowHidePage(c.server, c.connection, c.request,
                                  TObjectPages::IsCommand(c.command, "list_hidenode"), 2,
                                  kNetworkNodeRights, "network.list.xsi");
}

void NetworkTypeListNode(TPageCall& c) {
  c.pages.NetworkNodeShowHidePage(c.server, c.connection, c.request,
                                  TObjectPages::IsCommand(c.command, "typelist_hidenode"), 3,
                                  kNetworkNodeRights, "network.byagent.xsi");
}

const TCommandRow kNetworkRows[] = {
    {"list", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.NetworkListPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"noc", TCancel::kNone,
     [](TPageCall& c) {
       c.pages.NetworkNocPage(c.server, c.connection, c.request, c.operatorName, c.quickLogin);
     }},
    {"info", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkInfoPage(c.server, c.connection, c.request); }},
    {"byagent", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkByAgentPage(c.server, c.connection, c.request); }},
    {"confirmremove", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkConfirmRemovePage(c.server, c.connection, c.request); }},
    {"list_shownode", TCancel::kNone, NetworkListNode},
    {"list_hidenode", TCancel::kNone, NetworkListNode},
    {"typelist_shownode", TCancel::kNone, NetworkTypeListNode},
    {"typelist_hidenode", TCancel::kNone, NetworkTypeListNode},
    {"activate", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkActivatePage(c.server, c.connection, c.request); }},
    {"delete", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkDeletePage(c.server, c.connection, c.request); }},
    {"new", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkNewPage(c.server, c.connection, c.request, TString()); }},
    {"edit", TCancel::kNone,
     [](TPageCall& c) { c.pages.NetworkEditPage(c.server, c.connection, c.request, TString()); }},
    {"store", TCancel::kLastUrl,
     [](TPageCall& c) {
       TString error;
       if (!c.pages.ValidateNetworkForm(c.server, c.connection, c.request, error)) {
         return c.pages.NetworkEditPage(c.server, c.connection, c.request, error);
       }
       if (!c.pages.NetworkStorePage(c.server, c.connection, c.request)) RedirectAfterChange(c);
     }},
};

const TModuleTable kModules[] = {
    {"object", kObjectRows},
    {"agent", kAgentRows},
    {"index", kIndexRows},
    {"network", kNetworkRows},
};

// The row of the exact module and command words; null when there is none.
const TCommandRow* FindRow(std::string_view moduleWord, std::string_view commandWord) {
  for (const TModuleTable& module : kModules) {
    if (moduleWord != module.word) continue;
    for (const TCommandRow& row : module.rows) {
      if (TObjectPages::IsCommand(commandWord, row.command)) return &row;
    }
    return nullptr;
  }
  return nullptr;
}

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
  // An unknown word stays unanswered: the server's 404 tells the browser at once.
  const TCommandRow* row = FindRow(moduleWord, commandWord);
  if (row == nullptr) return;
  TPageCall call{*this, server, connection, request, commandWord, operatorName, quickLogin};
  if (row->cancel != TCancel::kNone && request.FindParamContaining("btnCancel", 0) != nullptr) {
    Cancel(call, row->cancel);
  } else {
    row->run(call);
  }
  // A page that stopped without a word (a missing id or form field) would leave the browser
  // waiting on the open connection.
  if (!connection.HasResponded()) server.SendStatus(connection, http::kBadRequest);
}

}  // namespace ov
