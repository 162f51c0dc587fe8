// The read-only agent views of the object module: the agent table (also the quick-login
// view), the grid of status symbols, the tree of agent kinds with its folding per session,
// and the uptime percentages of the last statistics period. They read the model only through
// the data operations, which filter, lock and sort; every value enters its template variable
// as plain text and is escaped there, once.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/TAgentValueSet.h"
#include "core/TOperator.h"
#include "foundation/DecimalDigits.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TTime.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/TNodeStateList.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr uint32_t kAgentRights = TOperator::kRightAgentsRead | TOperator::kRightAgentsWrite;
constexpr uint32_t kObjectRights = TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite;
constexpr const char* kNoSessionUser = "Failed to find current user session";
constexpr const char* kAgentListUrl = "agent.list.xsi";
constexpr const char* kTypeListUrl = "agent.typelist.xsi";
constexpr const char* kUptimeListUrl = "agent.uptimelist.xsi";
constexpr const char* kMaintenance = "Maintenance";

void AddFlag(TTemplateLoopRow& row, const char* name, bool on) {
  if (on) row.AddValue(name, 1);
}

bool IsSet(const TPropertyRecord& record, const char* name) { return record.GetInt(name) != 0; }

// The decimal digits of a number (as a page value of the number gives them), in `digits`.
std::string_view DecimalOf(uint32_t value, char (&digits)[24]) {
  static_assert(sizeof digits >= kDecimalRoom);
  const char* const end = WriteDecimal(digits, value);
  return {digits, static_cast<size_t>(end - digits)};
}

// A number as a page value's GetInt reads it back: saturated to the int range.
int IntOf(uint32_t value) {
  return value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}


// Who is asking and with which rights: the quick-login operator (never with the agents-write
// right, and admitted whatever his agent rights are), or the session's operator. False after
// the page has answered with the refusal.
struct TViewer {
  uint32_t rights = 0;
  TString login;
};

bool FindViewer(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                const TString& operatorName, bool quickLogin, TViewer& viewer) {
  if (quickLogin) {
    viewer.rights = server.GetOperatorAccess(operatorName) & ~TOperator::kRightAgentsWrite;
    viewer.login = operatorName;
    return true;
  }
  viewer.rights = server.GetSessionAccess(request);
  if ((viewer.rights & kAgentRights) == 0) {
    ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
    return false;
  }
  if (!server.GetSessionUser(request, viewer.login)) {
    ShowMessagePage(server, connection, request, kNoSessionUser, kHomePage);
    return false;
  }
  return true;
}

void AddHistory(THttpServer& server, const THttpRequest& request, std::string_view url,
                std::string_view title) {
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(TString(url), TString(title));
  }
}

// The status cell of an agent record of the agent list (status symbol, its title and link).
struct TStatusCell {
  TString title;
  TString link;
  TString icon;
};

TStatusCell AgentStatusOf(const TPropertyRecord& record, const char* status, const char* active,
                          const char* objectActive, const char* networkActive, const char* id,
                          const char* objectId, const char* networkId) {
  TStatusCell cell;
  GetAgentStatusIcon(record.GetInt(status), !IsSet(record, active), !IsSet(record, objectActive),
                     !IsSet(record, networkActive), record.GetInt(id), record.GetInt(objectId),
                     record.GetInt(networkId), cell.title, cell.link, cell.icon);
  return cell;
}

TStatusCell ListStatusOf(const TPropertyRecord& record) {
  return AgentStatusOf(record, "status", "active", "objectactive", "networkactive", "id",
                       "objectid", "networkid");
}

// A time stamp of the uptime statistics: seconds since 1970 in decimal, -1 when it is absent
// or empty.
int64_t StampOf(const TPropertyRecord& record, const char* name) {
  const TString text = record.GetText(name);
  if (text.IsEmpty()) return -1;
  const TNameValue* pair = record.FindNth(name, 0);
  return pair != nullptr ? pair->GetInt() : -1;
}

}  // namespace

void TObjectPages::AgentList(THttpServer& server, THttpConnection& connection,
                             THttpRequest& request, const TString& operatorName,
                             bool quickLogin) {
  TViewer viewer;
  if (!FindViewer(server, connection, request, operatorName, quickLogin, viewer)) return;
  const int filter = request.GetParamInt("filter", 0);
  const int sort = request.GetParamInt("sort", 0);
  TTemplateParams variables;
  AddFlag(variables, "SYS.NOLINKS", quickLogin);
  AddFlag(variables, "ALARMMODE", filter == 1);
  AddFlag(variables, "filtersetting", filter == 1);
  // The agent values the rows below read (with ListStatusOf's); the rest are not built.
  static const TAgentValueSet kRowValues =
      TAgentValueSet::Of({"icon", "id", "name", "type", "alarmcount", "uptime", "nextupdate",
                          "status", "active", "networkactive", "networkid"});
  std::unique_ptr<TAgentRows> agents;
  TString error;
  if (!GetAgentListRows(agents, static_cast<uint32_t>(filter), viewer.login,
                        (viewer.rights & TOperator::kRightOwnObjects) != 0, sort, true,
                        kRowValues, error)) {
    ShowMessagePage(server, connection, request, error.View(), kAgentListUrl);
    return;
  }
  const bool agentWrite = (viewer.rights & TOperator::kRightAgentsWrite) != 0;
  const bool objectRead = (viewer.rights & kObjectRights) != 0;
  // Each row's values are read while the page renders and written straight into the row's
  // variables, which the next row reuses: a list of 10,000 agents holds one agent's values
  // at a time, and a row takes no record of named pairs and no new blocks. The values are
  // those GetAgentListValues gives a row (an agent held elsewhere lacks its own; the
  // object's network state and id stand in for the agent's then).
  TAgentRows::TListRow listRow;
  TStatusCell cell;
  const auto makeRow = [&](int index, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
    agents->FillListRow(index, listRow);
    const TTavrixPlugin::TListValues& agent = listRow.agent;
    const bool read = listRow.agentRead;
    char digits[24];
    row.AddValue("symbol", read ? agent.icon.View() : std::string_view());
    row.AddValue("agentid", read ? DecimalOf(agent.id, digits) : std::string_view());
    row.AddValue("objectid", listRow.objectId);
    row.AddValue("agentname", read ? agent.name.View() : std::string_view());
    row.AddValue("agenttype", read ? agent.type.View() : std::string_view());
    row.AddValue("agentparent", listRow.objectName);
    row.AddValue("agentalarmcount",
                 read ? DecimalOf(agent.alarmCount, digits) : std::string_view());
    row.AddValue("agentuptime", read ? agent.state.uptime.View() : std::string_view());
    AddFlag(row, "ACCESS_AGENTS", agentWrite);
    AddFlag(row, "ACCESS_OBJECTS_READ", objectRead);
    AddFlag(row, "SYS.NOLINKS", quickLogin);
    if (listRow.objectMaintenance) {
      row.AddValue("agent_parentmaintenace", "1");
      row.AddValue("agentnextcheck", kMaintenance);
      return row;
    }
    // ListStatusOf's reading of the row's pairs.
    const bool networkActive =
        read ? agent.state.networkActive != 0 : listRow.objectNetworkActive;
    const int networkId =
        read ? IntOf(agent.state.inactiveNetworkId) : listRow.objectNetworkId;
    // A status outside 1 to 3 leaves the title and icon as they are: empty, not the last
    // row's (the cell's strings keep their room from row to row).
    const auto empty = [](std::string&) { return false; };
    cell.title.Rewrite(empty);
    cell.icon.Rewrite(empty);
    GetAgentStatusIcon(read ? IntOf(agent.status) : 0, !(read && agent.active),
                       !listRow.objectActive, !networkActive, read ? IntOf(agent.id) : 0,
                       listRow.objectId, networkId, cell.title, cell.link, cell.icon);
    row.AddValue("agentstatus", cell.icon.View());
    row.AddValue("agent_status_title", cell.title.View());
    row.AddValue("STATUS_HREF", cell.link.View());
    row.AddValue("agentnextcheck", read ? agent.state.nextUpdate.View() : std::string_view());
    return row;
  };
  variables.AddLoop("l1")->SetRowSource(agents->GetCount(), makeRow);
  if (!quickLogin) {
    if (filter == 0) AddHistory(server, request, kAgentListUrl, "Agent list");
    if (filter == 1) AddHistory(server, request, "agent.list.xsi?filter=1", "Agents with alarms");
  }
  server.RenderPage(connection, request, variables, "agent_list.xsi", nullptr, nullptr);
}

void TObjectPages::AgentMiniList(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  TViewer viewer;
  if (!FindViewer(server, connection, request, TString(), false, viewer)) return;
  const int sort = request.GetParamInt("sort", 0);
  // The agent values the cells below read (with ListStatusOf's); the rest are not built.
  static const TAgentValueSet kCellValues = TAgentValueSet::Of(
      {"name", "id", "status", "active", "networkactive", "networkid"});
  TNameValueList result;
  TString error;
  if (!GetAgentListValues(result, 0, viewer.login,
                          (viewer.rights & TOperator::kRightOwnObjects) != 0, sort, true,
                          kCellValues, error)) {
    ShowMessagePage(server, connection, request, error.View(), kAgentListUrl);
    return;
  }
  // Eight agents to a row; the last row holds what is left, and no row is ever empty.
  constexpr int kCellsPerRow = 8;
  TTemplateParams variables;
  TTemplateVariable* rows = variables.AddLoop("l1");
  TTemplateLoopRow* row = nullptr;
  int cell = 0;
  for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = result.GetRecords().GetAt(i);
    if (row == nullptr || cell == kCellsPerRow) {
      row = rows->AddRow();
      cell = 0;
    }
    ++cell;
    const auto name = [cell](const char* format) { return TString::Formatted(format, cell); };
    const TString names = TString::Formatted("%s - %s", record.GetText("name").CStr(),
                                             record.GetText("objectname").CStr());
    row->AddValue(name("parentid_%d").View(), record.GetText("objectid").View());
    row->AddValue(name("agentid_%d").View(), record.GetText("id").View());
    row->AddValue(name("available_%d").View(), 1);
    if (IsSet(record, "objectmaintenance")) {
      row->AddValue(name("agent_parentmaintenance_%d").View(), 1);
      row->AddValue(name("maintenance_title_%d").View(), names.View());
      row->AddValue(name("MAINT_HREF_%d").View(),
                    TString::Formatted("agent.info.xsi?objectid=%d&agentid=%d",
                                       record.GetInt("objectid"), record.GetInt("id"))
                        .View());
      continue;
    }
    const TStatusCell status = ListStatusOf(record);
    row->AddValue(name("agentstatus_%d").View(), status.icon.View());
    row->AddValue(name("agent_status_title_%d").View(),
                  TString::Formatted("%s - %s", names.CStr(), status.title.CStr()).View());
    row->AddValue(name("STATUS_HREF_%d").View(), status.link.View());
  }
  AddHistory(server, request, request.m_url, "Agent mini list");
  server.RenderPage(connection, request, variables, "agent_minilist2.xsi", nullptr, nullptr);
}

void TObjectPages::AgentTypeList(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& operatorName,
                                 bool quickLogin) {
  TViewer viewer;
  if (!FindViewer(server, connection, request, operatorName, quickLogin, viewer)) return;
  // A request without a session (a quick-login view as a rule) shows every kind open.
  TRefPtr<TNodeStateList> states = server.GetSessionTypeTreeStates(request);
  // The list stays locked from before the data is read until the page is rendered, so a node
  // command of the same session waits for the tree it changes and the kinds read open are
  // the kinds shown open. A lock not had in time: the tree opens and stores nothing.
  std::optional<TNodeStateGuard> guard;
  if (states) {
    guard.emplace(*states, GetNodeStateTimeout());
    if (!guard->IsHeld()) states = TRefPtr<TNodeStateList>();
  }
  // Only the open kinds' agents are read into rows (a kind never shown starts closed).
  const auto isOpen = [&](int nodeId) {
    uint32_t state = 0;
    return !states || (states->GetState(static_cast<uint32_t>(nodeId), state, -1, 0) && state != 0);
  };
  TNameValueList result;
  TString error;
  if (!GetAgentsByType(result, viewer.login, (viewer.rights & TOperator::kRightOwnObjects) != 0,
                       error, isOpen)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  const bool objectRead = (viewer.rights & kObjectRights) != 0;
  TTemplateParams variables;
  AddFlag(variables, "SYS.NOLINKS", quickLogin);
  TTemplateVariable* kinds = variables.AddLoop("l1");
  bool noAgentLine = true;
  for (int k = 0; k < result.GetRecords().GetCount(); ++k) {
    const TPropertyRecord& kind = result.GetRecords().GetAt(k);
    if (kind.GetInt("hasobjects") == 0) continue;
    const int nodeId = kind.GetInt("typeid");
    TTemplateLoopRow& row = *kinds->AddRow();
    row.AddValue("node_istype", 1);
    row.AddValue("node_typename", kind.GetText("shortname").View());
    row.AddValue("node_icon", kind.GetText("typeicon").View());
    row.AddValue("nodeid", nodeId);
    AddFlag(row, "SYS.NOLINKS", quickLogin);
    bool closed = false;
    if (states) {
      uint32_t state = 0;
      if (!states->GetState(static_cast<uint32_t>(nodeId), state, -1, 0)) {
        // A kind shown for the first time starts closed.
        states->SetState(static_cast<uint32_t>(nodeId), 0, -1, 0);
        closed = true;
      } else {
        closed = state == 0;
      }
    }
    TTemplateVariable* lines = row.AddLoop("l2");
    const uint32_t worst = static_cast<uint32_t>(kind.GetInt("agents_worst", 1));
    const bool allDeactivated = IsSet(kind, "agents_alldeactivated");
    for (int a = 0; !closed && a < kind.GetChildCount(); ++a) {
      const TRefPtr<TPropertyRecord> agent = kind.GetChild(a);
      noAgentLine = false;
      TTemplateLoopRow& line = *lines->AddRow();
      const bool maintenance = IsSet(*agent, "object_maintenance");
      AddFlag(line, "SYS.NOLINKS", quickLogin);
      AddFlag(line, "ACCESS_OBJECTS_READ", objectRead);
      line.AddValue("node_parentname", agent->GetText("object_name").View());
      line.AddValue("node_agentname", agent->GetText("agent_name").View());
      line.AddValue("node_agentnexttest", maintenance
                                              ? std::string_view(kMaintenance)
                                              : agent->GetText("agent_nextcheck").View());
      line.AddValue("node_agentuptime", agent->GetText("agent_uptime").View());
      line.AddValue("node_agentalarmcount", agent->GetText("agent_alarmcount").View());
      line.AddValue("objectid", agent->GetText("object_id").View());
      line.AddValue("agentid", agent->GetText("agent_id").View());
      if (maintenance) {
        line.AddValue("node_agent_parentmaintenace", 1);
        continue;
      }
      const TStatusCell cell =
          AgentStatusOf(*agent, "agent_status", "agent_active", "object_active",
                        "object_networkactive", "agent_id", "object_id", "object_networkid");
      line.AddValue("STATUS_HREF", cell.link.View());
      line.AddValue("agentstatus", cell.icon.View());
      line.AddValue("agent_status_title", cell.title.View());
    }
    AddFlag(row, "node_hidden", closed);
    TString title;
    TString icon;
    GetAgentTypeStatusIcon(static_cast<int>(worst), allDeactivated, title, icon);
    row.AddValue("nodestatus", icon.View());
    row.AddValue("node_title", title.View());
  }
  AddFlag(variables, "is_allnodes_closed", noAgentLine);
  AddHistory(server, request, kTypeListUrl, "Agents by type");
  server.RenderPage(connection, request, variables, "agent_typelist2.xsi", nullptr, nullptr);
}

void TObjectPages::SetAgentTypeNodeState(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request, bool hide) {
  if (!CheckAccess(server, connection, request, kAgentRights)) return;
  // Without a node the request is malformed: it is answered 400, not left waiting.
  uint32_t nodeId = 0;
  if (!GetRequiredId(server, connection, request, "nodeid", nodeId)) return;
  const TNameValue* all = request.FindParam("all", 0);
  const uint32_t state = hide ? 0 : 1;
  if (TRefPtr<TNodeStateList> states = server.GetSessionTypeTreeStates(request)) {
    const TNodeStateGuard guard(*states, GetNodeStateTimeout());
    if (guard.IsHeld()) {
      uint32_t current = 0;
      if (all != nullptr && all->GetValue() == "true") {
        // Only kinds the tree has shown have an entry; the others stay closed.
        states->SetAllStates(state);
      } else if (states->GetState(nodeId, current, -1, 0)) {
        states->SetState(nodeId, state, -1, 0);
      } else {
        // A node the session has never shown starts closed, whatever was asked.
        states->SetState(nodeId, 0, -1, 0);
      }
    }
  }
  SendRedirect(server, connection, kTypeListUrl);
}

void TObjectPages::AgentUptimeList(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request, const TString& operatorName,
                                   bool quickLogin) {
  TViewer viewer;
  if (!FindViewer(server, connection, request, operatorName, quickLogin, viewer)) return;
  const int sort = request.GetParamInt("sort", 7);
  // The agent values the rows and the summary below read; the rest are not built.
  static const TAgentValueSet kRowValues = TAgentValueSet::Of(
      {"id", "name", "uptimestat_valid", "uptimestat_period_from", "uptimestat_period_to",
       "uptimestat_uptime_percent", "uptimestat_downtime_percent", "uptimestat_unknown_percent",
       "uptimestat_log_period"});
  TNameValueList result;
  TString error;
  if (!GetAgentListValues(result, 0, viewer.login,
                          (viewer.rights & TOperator::kRightOwnObjects) != 0, sort, false,
                          kRowValues, error)) {
    ShowMessagePage(server, connection, request, error.View(), kUptimeListUrl);
    return;
  }
  const bool agentWrite = (viewer.rights & TOperator::kRightAgentsWrite) != 0;
  const bool objectRead = (viewer.rights & kObjectRights) != 0;
  TTemplateParams variables;
  AddFlag(variables, "SYS.NOLINKS", quickLogin);
  TTemplateVariable* rows = variables.AddLoop("l1");
  TString summary = "No agent uptime statistics calculated";
  for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = result.GetRecords().GetAt(i);
    // An agent whose statistics were never calculated has nothing to show.
    if (record.GetText("uptimestat_valid") == "0") continue;
    if (rows->GetRowCount() == 0) {
      // The summary names the period of the first agent shown.
      summary = TString::Formatted(
          "Uptime statistics for period %s - %s",
          TTime(StampOf(record, "uptimestat_period_from")).FormatIsoDate().CStr(),
          TTime(StampOf(record, "uptimestat_period_to")).FormatIsoDate().CStr());
    }
    TTemplateLoopRow& row = *rows->AddRow();
    row.AddValue("agentid", record.GetText("id").View());
    row.AddValue("objectid", record.GetText("objectid").View());
    row.AddValue("agent_statuptime", record.GetText("uptimestat_uptime_percent").View());
    row.AddValue("agent_statdowntime", record.GetText("uptimestat_downtime_percent").View());
    row.AddValue("agent_statunknown", record.GetText("uptimestat_unknown_percent").View());
    row.AddValue("logperiod", record.GetText("uptimestat_log_period").View());
    row.AddValue("agentname", record.GetText("name").View());
    row.AddValue("agentparent", record.GetText("objectname").View());
    AddFlag(row, "ACCESS_AGENTS", agentWrite);
    AddFlag(row, "ACCESS_OBJECTS_READ", objectRead);
    AddFlag(row, "SYS.NOLINKS", quickLogin);
  }
  variables.AddValue("agent_summary_uptime", summary.View());
  if (!quickLogin) AddHistory(server, request, kUptimeListUrl, "Agent uptime list");
  server.RenderPage(connection, request, variables, "agent_uptime_list.xsi", nullptr, nullptr);
}

}  // namespace ov
