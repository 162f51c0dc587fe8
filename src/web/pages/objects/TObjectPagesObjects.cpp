// The object pages of the object module: the object list, a host's information page, its
// edit form (new, copied from a template host, or shown again after a refused store), and
// the delete and activate pages. They read and change the model only through the data
// operations; every value they put into a page is escaped as it enters its variable.
#include "core/TAgentValueSet.h"
#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/kit/StatusIcons.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr uint32_t kObjectRights = TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite;
constexpr const char* kObjectList = "object.list.xsi";
constexpr const char* kObjectInfo = "object.info.xsi?objectid=%u";

void AddFlag(TTemplateLoopRow& row, const char* name, bool on) {
  if (on) row.AddValue(name, 1);
}

void AddHistory(THttpServer& server, const THttpRequest& request, const TString& url,
                const TString& title) {
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(url, title);
  }
}

// One row of the object list; numbers as the object's record gives them ("%d").
void FillObjectRow(TTemplateLoopRow& row, const TObjectPages::TObjectListRow& object,
                   bool objectWrite, bool networkRead) {
  const int objectId = static_cast<int>(object.id);
  const int networkId = static_cast<int>(object.networkId);
  row.AddValue("objectid", objectId);
  row.AddValue("objectname", object.name.View());
  row.AddValue("objecttarget", object.target.View());
  row.AddValue("objectnetwork", object.networkName.View());
  row.AddValue("networkid", networkId);
  row.AddValue("objectalarmgroup", object.groupName.View());
  AddFlag(row, "ACCESS_OBJECT", objectWrite);
  AddFlag(row, "ACCESS_NETWORK_READ", networkRead);
  AddFlag(row, "UNDERMAINTENANCE", object.maintenance);
  if (!object.maintenance) {
    TString title, link, icon;
    GetObjectStatusIcon(object.status, false, !object.active, !object.networkActive, objectId,
                        networkId, title, link, icon);
    row.AddValue("STATUS_HREF", link.View());
    row.AddValue("objectstatus_title", title.View());
    row.AddValue("objectstatus", icon.View());
  }
}

void NotFound(THttpServer& server, THttpConnection& connection) {
  server.SendStatus(connection, http::kNotFound);
}

}  // namespace

void TObjectPages::ObjectListPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckAccess(server, connection, request, kObjectRights)) return;
  const uint32_t rights = server.GetSessionAccess(request);
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, "Failed to find current user session", kHomePage);
    return;
  }
  const int sort = request.GetParamInt("sort", 0);
  const bool objectWrite = (rights & TOperator::kRightObjectsWrite) != 0;
  const bool networkRead =
      (rights & (TOperator::kRightNetworksRead | TOperator::kRightNetworksWrite)) != 0;
  TTemplateParams variables;
  AddFlag(variables, "ACCESS_OBJECT", objectWrite);
  std::vector<TObjectListRow> objects;
  TString error;
  if (GetObjectRows(objects, login, (rights & TOperator::kRightOwnObjects) != 0, sort, error, 0,
                    1) != 0) {
    ShowMessagePage(server, connection, request, error.View(), kObjectList);
    return;
  }
  // The rows are made as the page is written: one row's variables live at a time.
  TTemplateVariable* rows = variables.AddLoop("l1");
  rows->SetRowSource(static_cast<int>(objects.size()),
                     [&](int index, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
                       FillObjectRow(row, objects[static_cast<size_t>(index)], objectWrite,
                                     networkRead);
                       return row;
                     });
  variables.AddValue("lasturl", request.m_url);
  AddHistory(server, request, kObjectList, "Object list");
  server.RenderPage(connection, request, variables, "object_list.xsi", nullptr, nullptr);
}

void TObjectPages::ObjectInfoPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (!CheckAccess(server, connection, request, kObjectRights)) return;
  const uint32_t rights = server.GetSessionAccess(request);
  const bool objectWrite = (rights & TOperator::kRightObjectsWrite) != 0;
  const bool networkRead =
      (rights & (TOperator::kRightNetworksRead | TOperator::kRightNetworksWrite)) != 0;
  const bool agentRead =
      (rights & (TOperator::kRightAgentsRead | TOperator::kRightAgentsWrite)) != 0;
  const bool agentWrite = (rights & TOperator::kRightAgentsWrite) != 0;
  const bool reportRead =
      (rights & (TOperator::kRightReportsRead | TOperator::kRightReportsWrite)) != 0;
  const bool reportWrite = (rights & TOperator::kRightReportsWrite) != 0;
  uint32_t objectId = 0;
  if (!GetRequiredId(server, connection, request, "objectid", objectId)) return;
  if (!CheckObjectAccess(server, connection, request, objectId)) return;
  const int id = static_cast<int>(objectId);

  TTemplateParams variables;
  variables.AddValue("lasturl", request.m_url);
  variables.AddValue("objectid", request.FindParam("objectid", 0)->GetValue().View());
  AddFlag(variables, "IS_SYSADMIN", (rights & TOperator::kRightSysadmin) != 0);
  AddFlag(variables, "ACCESS_OBJECTS", objectWrite);
  AddFlag(variables, "ACCESS_NETWORK_READ", networkRead);
  AddFlag(variables, "ACCESS_ACTIONLIST_WRITE", (rights & TOperator::kRightActionLists) != 0);
  AddFlag(variables, "ACCESS_REPORTS_READ", reportRead);

  TNameValueList object;
  TString error;
  if (GetObject(object, objectId, error) != 0) {
    ShowMessagePage(server, connection, request, error.View(), kObjectList);
    return;
  }
  static const char* const kRequired[] = {"objectname", "objecttarget", "alarmgroup",
                                          "objectdescription", "alarmlist", "restartlist",
                                          "maintenance", "macaddress", "active", "networkname",
                                          "networkid"};
  for (const char* name : kRequired) {
    // A record without a value the page shows is not an object this page can show.
    if (object.FindNth(name, 0) == nullptr) return NotFound(server, connection);
  }
  const TString name = object.GetText("objectname");
  const bool objectActive = object.GetInt("active") != 0;
  const bool maintenance = object.GetInt("maintenance") != 0;
  const bool networkActive = object.GetInt("networkactive") != 0;
  const int groupId = object.GetInt("alarmgroup");
  const int alarmListId = object.GetInt("alarmlist");
  const int restartListId = object.GetInt("restartlist");
  const int networkId = object.GetInt("networkid");

  // A name that cannot be found stays as the id: the page is still useful without it.
  TString groupName = object.GetText("alarmgroup");
  TString alarmList = object.GetText("alarmlist");
  TString restartList = object.GetText("restartlist");
  {
    TNameValueList found;
    TString ignored;
    GetOperatorGroup(static_cast<uint32_t>(groupId), found, ignored);
    if (found.FindNth("groupname", 0) != nullptr) groupName = found.GetText("groupname");
  }
  {
    TNameValueList found;
    TString ignored;
    GetActionList(static_cast<uint32_t>(alarmListId), found, ignored);
    if (found.FindNth("name", 0) != nullptr) alarmList = found.GetText("name");
  }
  {
    TNameValueList found;
    TString ignored;
    GetActionList(static_cast<uint32_t>(restartListId), found, ignored);
    if (found.FindNth("name", 0) != nullptr) restartList = found.GetText("name");
  }
  if (restartListId == 0) restartList = TString();

  variables.AddValue("activate_title", objectActive ? "Deactivate" : "Activate");
  variables.AddValue("objectname", name.View());
  variables.AddValue("objecttarget", object.GetText("objecttarget").View());
  variables.AddValue("objectalarmgroup", groupName.View());
  variables.AddValue("objectdescription", object.GetText("objectdescription").View());
  variables.AddValue("macaddress", object.GetText("macaddress").View());
  variables.AddValue("actionlist", alarmList.View());
  variables.AddValue("restartlist", restartList.View());
  variables.AddValue("objectnetwork", object.GetText("networkname").View());
  variables.AddValue("networkid", object.GetText("networkid").View());
  variables.AddValue("actionlist_id", alarmListId);
  variables.AddValue("restartlist_id", restartListId);
  AddFlag(variables, "ACCESS_OBJECT", objectWrite);
  AddFlag(variables, "ACCESS_AGENTS_WRITE", agentWrite);

  // The agent values the rows below read; the rest are not built.
  static const TAgentValueSet kRowValues =
      TAgentValueSet::Of({"name", "nextupdate", "alarmcount", "id", "type", "icon", "status",
                          "testcompleted", "active", "hasfailed", "uptime"});
  TNameValueList agents;
  if (!GetAgentStatusList(objectId, agents, kRowValues, error)) {
    ShowMessagePage(server, connection, request, error.View(),
                    TString::Formatted(kObjectInfo, objectId).View());
    return;
  }
  TTemplateVariable* rows = variables.AddLoop("l1");
  int worst = 1;
  for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
    static const char* const kAgentValues[] = {"name",   "nextupdate", "alarmcount",
                                               "id",     "type",       "icon",
                                               "status", "testcompleted", "active",
                                               "hasfailed", "uptime"};
    for (const char* value : kAgentValues) {
      if (agent.FindNth(value, 0) == nullptr) return NotFound(server, connection);
    }
    const int agentId = agent.GetInt("id");
    const int status = agent.GetInt("status");
    const bool agentActive = agent.GetInt("active") != 0;
    TTemplateLoopRow& row = *rows->AddRow();
    row.AddValue("agenttype", agent.GetText("type").View());
    row.AddValue("symbol", agent.GetText("icon").View());
    row.AddValue("agentid", agent.GetText("id").View());
    row.AddValue("objectid", id);
    row.AddValue("agentname", agent.GetText("name").View());
    row.AddValue("agentalarmcount", agent.GetText("alarmcount").View());
    row.AddValue("lasturl", request.m_url);
    row.AddValue("agentuptime", agent.GetText("uptime").View());
    if (maintenance) {
      row.AddValue("agent_parentmaintenace", 1);
    } else {
      TString title, link, icon;
      GetAgentStatusIcon(status, !agentActive, !objectActive, !networkActive, agentId, id,
                         networkId, title, link, icon);
      row.AddValue("STATUS_HREF", link.View());
      row.AddValue("agentstatus_title", title.View());
      row.AddValue("agentstatus", icon.View());
    }
    row.AddValue("agentnextcheck", maintenance ? std::string_view("Maintenance")
                                               : agent.GetText("nextupdate").View());
    if (agentActive && status > worst) worst = status;
    AddFlag(row, "ACCESS_AGENTS_WRITE", agentWrite);
    AddFlag(row, "ACCESS_AGENTS_READ", agentRead);
  }
  if (maintenance) {
    variables.AddValue("UNDERMAINTENANCE", 1);
  } else {
    TString title, link, icon;
    GetObjectStatusIcon(worst, false, !objectActive, !networkActive, id, networkId, title, link,
                        icon);
    variables.AddValue("objectstatus_title", title.View());
    variables.AddValue("objectstatus", icon.View());
    variables.AddValue("STATUS_HREF", link.View());
  }
  TTemplateVariable* reports = variables.AddLoop("lReports");
  for (int i = 0; i < object.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& report = object.GetRecords().GetAt(i);
    TTemplateLoopRow& row = *reports->AddRow();
    row.AddValue("reportname", report.GetText("report_name").View());
    row.AddValue("reportdescription", report.GetText("report_description").View());
    row.AddValue("reportid", report.GetText("report_id").View());
    row.AddValue("objectid", id);
    AddFlag(row, "ACCESS_REPORTS_WRITE", reportWrite);
  }
  AddHistory(server, request, TString(request.m_url),
             TString::Formatted("Object info %s", name.CStr()));
  server.RenderPage(connection, request, variables, "object_info.xsi", nullptr, nullptr);
}

void TObjectPages::ObjectEditPage(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, const TString& error) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return;
  TString login;
  server.GetSessionUser(request, login);
  const bool ownObjects = (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  const int networkParam = request.GetParamInt("networkid", 0);
  const int objectId = request.GetParamInt("objectid", 0);
  const bool newObject = objectId == 0;
  // Defaults are offered on a first showing only: a form shown again keeps the choices posted.
  const bool defaults = newObject && error.IsEmpty();
  TTemplateParams variables;
  if (const TNameValue* last = request.FindParam("lasturl", 0)) {
    variables.AddValue("lasturl", last->GetValue().View());
  }
  if (!newObject && !CheckObjectAccess(server, connection, request, static_cast<uint32_t>(objectId))) {
    return;
  }

  TNameValueList stored;
  TString loadError;
  if (!newObject) {
    if (GetObject(stored, static_cast<uint32_t>(objectId), loadError) != 0) {
      ShowMessagePage(server, connection, request, loadError.View(), kObjectList);
      return;
    }
    variables.AddValue("objectid", objectId);
  } else {
    variables.AddValue("newobject", "1");
  }
  TString alarmGroup = stored.GetText("alarmgroup");
  TString alarmList = stored.GetText("alarmlist");
  TString restartList = stored.GetText("restartlist");
  TString networkId = stored.GetText("networkid");
  const bool storedActive = newObject || stored.GetInt("active") != 0;
  const bool storedTemplate = stored.GetInt("istemplate") != 0;
  if (!error.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("object_error", error.View());
  }
  // A posted field wins over the stored value, so a refused form keeps what was typed; a
  // cleared check box is not posted and shows the stored state.
  static const char* const kTexts[][3] = {
      {"objectname", "txtObjectName", "objectname"},
      {"objecttarget", "txtObjectTarget", "objecttarget"},
      {"objectdescription", "txtObjectDescription", "objectdescription"},
      {"macaddress", "txtMAC", "macaddress"},
  };
  for (const auto& [variable, field, pair] : kTexts) {
    const TNameValue* posted = request.FindParam(field, 0);
    variables.AddValue(variable,
                       posted != nullptr ? posted->GetValue().View() : stored.GetText(pair).View());
  }
  const bool active = request.FindParam("chkActive", 0) != nullptr || storedActive;
  const bool isTemplate = request.FindParam("chkIsTemplate", 0) != nullptr || storedTemplate;
  variables.AddValue("object_active", active ? "checked" : "");
  variables.AddValue("is_template", isTemplate ? "checked" : "");

  const auto posted = [&request](const char* field, TString& working) {
    if (const TNameValue* value = request.FindParam(field, 0)) working = value->GetValue();
  };
  TString failure;
  TNameValueList templates;
  if (GetObjectList(templates, login, ownObjects, 0, failure, 2, 1) != 0) {
    ShowMessagePage(server, connection, request, failure.View(), kObjectList);
    return;
  }
  TString chosenTemplate;
  posted("lstUseTemplate", chosenTemplate);
  TTemplateVariable* templateRows = variables.AddLoop("lOTemplate");
  for (int i = 0; i < templates.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = templates.GetRecords().GetAt(i);
    const TString id = record.GetText("objectid");
    TTemplateLoopRow& row = *templateRows->AddRow();
    row.AddValue("objectname", record.GetText("objectname").View());
    row.AddValue("objectid", id.View());
    if (id == chosenTemplate) row.AddValue("selected", "selected");
  }

  TNameValueList groups;
  if (!GetOperatorGroupList(groups, login, ownObjects, failure)) {
    ShowMessagePage(server, connection, request, failure.View(), kObjectList);
    return;
  }
  posted("lstAlarmGroups", alarmGroup);
  TTemplateVariable* groupRows = variables.AddLoop("l1");
  for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = groups.GetRecords().GetAt(i);
    const TString id = record.GetText("groupid");
    TTemplateLoopRow& row = *groupRows->AddRow();
    row.AddValue("groupname", record.GetText("groupname").View());
    row.AddValue("groupid", id.View());
    const bool selected = defaults ? record.GetInt("isdefault") != 0 : id == alarmGroup;
    if (selected) row.AddValue("selected", "selected");
  }

  TNameValueList lists;
  if (!GetActionLists(lists, 0, failure)) {
    ShowMessagePage(server, connection, request, failure.View(), kObjectList);
    return;
  }
  posted("lstActionLists", alarmList);
  posted("lstRestartLists", restartList);
  TTemplateVariable* alarmRows = variables.AddLoop("l2");
  TTemplateVariable* restartRows = variables.AddLoop("l3");
  bool restartChosen = false;
  for (int i = 0; i < lists.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = lists.GetRecords().GetAt(i);
    const TString id = record.GetText("id");
    const TString listName = record.GetText("name");
    TTemplateLoopRow& alarmRow = *alarmRows->AddRow();
    alarmRow.AddValue("listid", id.View());
    alarmRow.AddValue("listname", listName.View());
    const bool alarmSelected = defaults ? record.GetInt("default") != 0 : id == alarmList;
    if (alarmSelected) alarmRow.AddValue("selected", "selected");
    TTemplateLoopRow& restartRow = *restartRows->AddRow();
    restartRow.AddValue("listid", id.View());
    restartRow.AddValue("listname", listName.View());
    if (id == restartList) {
      restartRow.AddValue("selected", "selected");
      restartChosen = true;
    }
  }
  if (!restartChosen) variables.AddValue("norestart_selected", "selected");

  posted("lstNetworks", networkId);
  TNameValueList networks;
  if (!GetNetworkList(networks, 0, failure, 0)) {
    ShowMessagePage(server, connection, request, failure.View(), kObjectList);
    return;
  }
  TTemplateVariable* networkRows = variables.AddLoop("l4");
  for (int i = 0; i < networks.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = networks.GetRecords().GetAt(i);
    const TString id = record.GetText("network_id");
    TTemplateLoopRow& row = *networkRows->AddRow();
    row.AddValue("networkid", record.GetInt("network_id"));
    row.AddValue("networkname", record.GetText("network_name").View());
    bool selected = id == networkId;
    if (defaults) {
      selected = networkParam != 0 ? record.GetInt("network_id") == networkParam
                                   : record.GetInt("network_default") != 0;
    }
    if (selected) row.AddValue("selected", "selected");
  }
  server.RenderPage(connection, request, variables, "object_edit.xsi", nullptr, nullptr);
}

bool TObjectPages::ObjectDeletePage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return true;
  uint32_t objectId = 0;
  if (!GetRequiredId(server, connection, request, "objectid", objectId)) return true;
  if (!CheckObjectAccess(server, connection, request, objectId)) return true;
  TString error;
  if (!DeleteObject(objectId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kObjectList);
    return true;
  }
  return false;
}

void TObjectPages::ObjectActivatePage(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return;
  uint32_t objectId = 0;
  if (!GetRequiredId(server, connection, request, "objectid", objectId)) return;
  if (!CheckObjectAccess(server, connection, request, objectId)) return;
  const TString info = TString::Formatted(kObjectInfo, objectId);
  RunCommand(server, connection, request, info.View(), info.View(),
             [&](TString& error) { return ActivateObject(objectId, error); });
}

}  // namespace ov
