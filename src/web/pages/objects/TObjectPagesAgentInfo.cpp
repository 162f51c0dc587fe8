// The pages of one agent: its information page with the status changes and the statistics
// charts (stored for the browser in the operator's own folder of the user area), the test-now,
// activate and graph-dump commands, the page that adds agents of several kinds at once, and
// the two steps of an alarm acknowledgement. Every value enters its template variable as
// plain text and is escaped there, once; only the charts' image maps, which the renderer
// builds, enter as markup.
#include <cstdint>
#include <string>
#include <vector>

#include "core/TOperator.h"
#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/TWebFileStore.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr uint32_t kAgentRights = TOperator::kRightAgentsRead | TOperator::kRightAgentsWrite;
constexpr uint32_t kObjectRights = TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite;
constexpr const char* kAgentInfo = "agent.info.xsi?objectid=%d&agentid=%d";
constexpr const char* kObjectInfo = "object.info.xsi?objectid=%d";
constexpr const char* kNoActionAccess = "You do not have sufficient access to perform this action";
constexpr const char* kInvalidClass = "Invalid plugin classname";

void AddFlag(TTemplateLoopRow& row, const char* name, bool on) {
  if (on) row.AddValue(name, 1);
}

void NotFound(THttpServer& server, THttpConnection& connection) {
  server.SendStatus(connection, http::kNotFound);
}

TString AgentInfoUrl(uint32_t objectId, uint32_t agentId) {
  return TString::Formatted(kAgentInfo, static_cast<int>(objectId), static_cast<int>(agentId));
}

// The leading decimal digits of a text, 0 without any.
int LeadingInt(const TString& text) {
  int value = 0;
  for (const char c : text.View()) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The display name of an action list: empty for id 0, its name, or the id's text when the
// list cannot be had.
TString ActionListName(TObjectPages& pages, int listId) {
  if (listId == 0) return TString();
  TNameValueList list;
  TString error;
  pages.GetActionList(static_cast<uint32_t>(listId), list, error);
  TString name;
  if (list.GetValue("name", &name)) return name;
  return TString::Formatted("%d", listId);
}

// The values the agent page reads from the agent's record, in the order it reads them; a
// record without one of them is not an agent the page can show.
constexpr const char* kRequired[] = {
    "name",          "updateinterval",   "errorlog",       "alarmcount",
    "type",          "icon",             "alarmgen",       "alarmdelay",
    "testcompleted", "status",           "active",         "alarmlist",
    "restartlist",   "directalarm",      "hasfailed",      "nextupdate",
    "parentactive",  "parentname",       "objectmaintenance", "networkactive",
    "networkid",     "laststatus_s",     "uptime",         "uptimestat_valid",
    "uptimestat_uptime_percent", "uptimestat_downtime_percent", "uptimestat_unknown_percent",
    "uptimestat_uptime_period", "uptimestat_downtime_period", "uptimestat_unknown_period"};

// The last status changes: a row per entry until the first one without a time.
void AddChanges(TTemplateParams& variables, const TPropertyRecord& agent) {
  TTemplateVariable* changes = variables.AddLoop("lChange");
  for (int n = 0; n < 5; ++n) {
    const TString time = agent.GetText(TString::Formatted("errortime_%d", n).CStr());
    if (time.IsEmpty()) break;
    TTemplateLoopRow& row = *changes->AddRow();
    row.AddValue("statchange_time", time.View());
    TString firstLine;
    AppendFirstLine(agent.GetText(TString::Formatted("errormsg_%d", n).CStr()).View(), firstLine);
    row.AddValue("statchange_text", firstLine.View());
    // TMPL_IF reads a number, so a file name cannot be its condition: the flag is.
    const int status = LeadingInt(agent.GetText(TString::Formatted("errorstatus_%d", n).CStr()));
    if (status == 1 || status == 2) {
      row.AddValue("statchange_known", 1);
      row.AddValue("statchange_image", status == 1 ? "sym_on.gif" : "sym_off.gif");
      row.AddValue("statchange_status", status == 1 ? "Ok" : "Alarm");
    }
  }
}

}  // namespace

bool TObjectPages::ReadAgentCommand(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request, uint32_t rights, const char* refusal,
                                    uint32_t& objectId, uint32_t* agentId) {
  if ((server.GetSessionAccess(request) & rights) == 0) {
    ShowMessagePage(server, connection, request, refusal, kHomePage);
    return false;
  }
  if (!GetRequiredId(server, connection, request, "objectid", objectId)) return false;
  if (agentId != nullptr && !GetRequiredId(server, connection, request, "agentid", *agentId)) {
    return false;
  }
  return CheckObjectAccess(server, connection, request, objectId);
}

bool TObjectPages::IsAgentKind(const TString& className) {
  TNameValueList types;
  TString error;
  GetAgentTypeList(types, 0, error);
  for (int i = 0; i < types.GetRecords().GetCount(); ++i) {
    if (types.GetRecords().GetAt(i).GetText("classname") == className) return true;
  }
  return false;
}

// Unlike the commands, the page reads its ids before it looks at the rights: a request
// without them gets no answer but the 400, whoever sends it.
void TObjectPages::AgentInfoPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  const TRefPtr<THttpSession> session = server.FindSession(request);
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!GetRequiredId(server, connection, request, "objectid", objectId)) return;
  if (!GetRequiredId(server, connection, request, "agentid", agentId)) return;
  if (!CheckAccess(server, connection, request, kAgentRights)) return;
  if (!CheckObjectAccess(server, connection, request, objectId)) return;
  const uint32_t rights = server.GetSessionAccess(request);

  TTemplateParams variables;
  variables.AddValue("objectid", static_cast<int>(objectId));
  variables.AddValue("agentid", static_cast<int>(agentId));
  AddFlag(variables, "IS_SYSADMIN", (rights & TOperator::kRightSysadmin) != 0);
  AddFlag(variables, "ACCESS_ACTIONLIST_WRITE", (rights & TOperator::kRightActionLists) != 0);

  TNameValueList result;
  TString error;
  if (GetAgent(objectId, agentId, result, error) != 0) {
    ShowMessagePage(server, connection, request, error.View(), "object.list.xsi");
    return;
  }
  if (result.GetRecords().GetCount() == 0) return NotFound(server, connection);
  const TPropertyRecord& agent = result.GetRecords().GetAt(0);
  for (const char* name : kRequired) {
    if (agent.FindNth(name, 0) == nullptr) return NotFound(server, connection);
  }
  const TString name = agent.GetText("name");
  const int status = LeadingInt(agent.GetText("status"));
  const bool active = agent.GetInt("active") != 0;
  const bool parentActive = agent.GetInt("parentactive") != 0;
  const bool networkActive = agent.GetInt("networkactive") != 0;
  const bool maintenance = agent.GetInt("objectmaintenance") != 0;

  AddChanges(variables, agent);

  const int networkId = LeadingInt(agent.GetText("networkid"));
  const int alarmList = LeadingInt(agent.GetText("alarmlist"));
  const int restartList = LeadingInt(agent.GetText("restartlist"));
  AddFlag(variables, "DIRECT_ALARM", agent.GetInt("directalarm") != 0);
  variables.AddValue("alarmactionlist", ActionListName(*this, alarmList).View());
  variables.AddValue("restartactionlist", ActionListName(*this, restartList).View());
  variables.AddValue("actionlist_id", alarmList);
  variables.AddValue("restartlist_id", restartList);
  variables.AddValue("agentname", name.View());
  variables.AddValue("agenttype", agent.GetText("type").View());
  variables.AddValue("symbol", agent.GetText("icon").View());
  variables.AddValue("testsdone", agent.GetText("testcompleted").View());
  variables.AddValue("alarmcount", agent.GetText("alarmcount").View());
  variables.AddValue("interval", agent.GetText("updateinterval").View());
  variables.AddValue("errorlog", agent.GetText("errorlog").View());
  variables.AddValue("alarmdelay", agent.GetText("alarmdelay").View());
  variables.AddValue("alarmgen", agent.GetText("alarmgen").View());
  variables.AddValue("current_status", agent.GetText("laststatus_s").View());
  variables.AddValue("agentuptime", agent.GetText("uptime").View());
  variables.AddValue("activate_title", active ? "Deactivate" : "Activate");

  TString nextCheck = agent.GetText("nextupdate");
  if (maintenance) {
    variables.AddValue("agent_parentmaintenace", 1);
    nextCheck = "Maintenance";
  } else {
    TString title;
    TString link;
    TString icon;
    GetAgentStatusIcon(status, !active, !parentActive, !networkActive,
                       static_cast<int32_t>(agentId), static_cast<int32_t>(objectId), networkId,
                       title, link, icon);
    variables.AddValue("STATUS_HREF", link.View());
    variables.AddValue("agentstatus_title", title.View());
    variables.AddValue("agentstatus", icon.View());
  }
  variables.AddValue("nextcheck", nextCheck.View());
  AddFlag(variables, "ISALARMSTATE", status == 3);
  AddFlag(variables, "ACCESS_AGENTS_WRITE", (rights & TOperator::kRightAgentsWrite) != 0);
  AddFlag(variables, "ACCESS_OBJECTS_READ", (rights & kObjectRights) != 0);
  variables.AddValue("objectname", agent.GetText("parentname").View());

  // The operator's name is one folder of the chart path: a name that is no plain folder name
  // could name another folder, so it gets no charts at all.
  if (session && IsSafeWebName(session->GetUserName().View())) {
    AddCharts(server, *session, objectId, agentId, variables);
  }
  if (session) {
    session->AddHistory(AgentInfoUrl(objectId, agentId),
                        TString::Formatted("Agent info %s", name.CStr()));
  }
  server.RenderPage(connection, request, variables, "agent_info.xsi", nullptr, nullptr);
}

void TObjectPages::AddCharts(THttpServer& server, const THttpSession& session, uint32_t objectId,
                             uint32_t agentId, TTemplateParams& variables) {
  TPtrArray<std::vector<uint8_t>> images;
  TPtrArray<uint32_t> sizes;
  TNameValueList records;
  TString error;
  if (!GetAgentGraphs(objectId, agentId, images, sizes, records, error)) return;
  TTemplateVariable* charts = variables.AddLoop("lStat");
  TWebFileStore* store = server.GetWebFileStore();
  int nextRecord = 0;
  for (int n = 0; n < images.GetCount(); ++n) {
    std::vector<uint8_t>& image = images[n];
    // A chart that could not be drawn has no row; its record is not passed over.
    if (image.empty()) continue;
    TTemplateLoopRow& row = *charts->AddRow();
    const TPropertyRecordList& list = records.GetRecords();
    const TPropertyRecord* record =
        nextRecord < list.GetCount() ? &list.GetAt(nextRecord) : nullptr;
    ++nextRecord;
    const TString file =
        TString::Formatted("/usr/%s/graph%d.png", session.GetUserName().CStr(), n);
    // A chart not stored (the user area busy) still gets its row; the browser shows its alt
    // text.
    if (store != nullptr) {
      store->StoreUserFile(file.View(), image.data(), static_cast<uint32_t>(image.size()));
    }
    std::vector<uint8_t>().swap(image);
    const auto value = [record](const char* name) {
      return record != nullptr ? record->GetText(name) : TString();
    };
    row.AddValue("graphHeader", value("graph_description").View());
    row.AddValue("graphFilename", file.View());
    row.AddValue("mapName", TString::Formatted("graphmap%d", n).View());
    row.Add(TTemplateVariable::FromMarkup("mapArea", value("graph_area").View()));
    if (LeadingInt(value("graph_recordtype")) != 2) {
      row.AddValue("graphMinVal", value("graph_min").View());
      row.AddValue("graphMaxVal", value("graph_max").View());
    }
    row.AddValue("graphUnit", value("graph_unit").View());
    row.AddValue("graphFooter", value("graph_footer").View());
    row.AddValue("graphid", n);
    row.AddValue("agentid", static_cast<int>(agentId));
  }
}

void TObjectPages::AgentActivatePage(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoActionAccess,
                        objectId, &agentId)) {
    return;
  }
  const TString info = AgentInfoUrl(objectId, agentId);
  RunCommand(server, connection, request, info.View(), info.View(),
             [&](TString& error) { return ActivateAgent(objectId, agentId, error); });
}

void TObjectPages::AgentTestNowPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoAccessMessage,
                        objectId, &agentId)) {
    return;
  }
  RunCommand(server, connection, request, kHomePage, AgentInfoUrl(objectId, agentId).View(),
             [&](TString& error) { return TestAgentNow(objectId, agentId, error); });
}

void TObjectPages::AgentDumpGraphPage(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  // Nothing is dumped, but the command still belongs to a logged-in operator.
  TString operatorName;
  if (!server.GetSessionUser(request, operatorName)) {
    ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
    return;
  }
  uint32_t agentId = 0;
  uint32_t graphId = 0;
  if (!GetRequiredId(server, connection, request, "agentid", agentId)) return;
  if (!GetRequiredId(server, connection, request, "graphid", graphId)) return;
  DumpAgentGraph(agentId, graphId);
  SendRedirect(server, connection, kHomePage);
}

void TObjectPages::AddAgentsPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  uint32_t objectId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoAccessMessage,
                        objectId, nullptr)) {
    return;
  }
  TPtrArray<TString> kinds;
  for (int n = 0; const TNameValue* kind = request.FindParam("chkAgent", n); ++n) {
    kinds.Add(kind->GetValue());
  }
  const TString objectInfo = TString::Formatted(kObjectInfo, static_cast<int>(objectId));
  if (kinds.GetCount() == 0) return SendRedirect(server, connection, objectInfo.View());
  if (kinds.GetCount() == 1) {
    // The class name goes into a Location header: only a registered kind, URL-encoded.
    if (!IsAgentKind(kinds[0])) {
      ShowMessagePage(server, connection, request, kInvalidClass, objectInfo.View());
      return;
    }
    const TString edit = TString::Formatted(
        "agent.edit.xsi?objectid=%d&lstAgentType=%s&lasturl=object.info.xsi?objectid=%d",
        static_cast<int>(objectId), UrlEncodeValue(kinds[0].View()).CStr(),
        static_cast<int>(objectId));
    return SendRedirect(server, connection, edit.View());
  }
  uint32_t lastAgentId = 0;
  RunCommand(server, connection, request, kHomePage, objectInfo.View(),
             [&](TString& error) { return AddAgents(objectId, lastAgentId, kinds, error); });
}

void TObjectPages::AgentAckPage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request) {
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoAccessMessage,
                        objectId, &agentId)) {
    return;
  }
  TString operatorName;
  server.GetSessionUser(request, operatorName);
  TString message;
  GetAlarmAcknowledgeInfo(objectId, agentId, operatorName, message);
  TTemplateParams variables;
  if (const TNameValue* next = request.FindParam("nexturl", 0)) {
    variables.AddValue("nexturl", next->GetValue().View());
  }
  if (const TNameValue* last = request.FindParam("lasturl", 0)) {
    variables.AddValue("lasturl", last->GetValue().View());
  }
  variables.AddValue("objectid", static_cast<int>(objectId));
  variables.AddValue("agentid", static_cast<int>(agentId));
  variables.AddValue("defaultmessage", message.View());
  server.RenderPage(connection, request, variables, "agent_alarm_ack.xsi", nullptr, nullptr);
}

void TObjectPages::AgentAlarmAckPage(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoAccessMessage,
                        objectId, &agentId)) {
    return;
  }
  TString message;
  if (const TNameValue* text = request.FindParam("txtMessage", 0)) message = text->GetValue();
  message.Trim();
  uint32_t channels = 0;
  if (request.FindParam("chkMail", 0) != nullptr) channels |= 1;
  if (request.FindParam("chkSMS", 0) != nullptr) channels |= 2;
  if (request.FindParam("chkPagegate", 0) != nullptr) channels |= 4;
  TString operatorName;
  server.GetSessionUser(request, operatorName);
  RunCommand(server, connection, request, kHomePage, AgentInfoUrl(objectId, agentId).View(),
             [&](TString& error) {
               return AcknowledgeAlarm(objectId, agentId, message, operatorName, channels, error);
             });
}

}  // namespace ov
