// The global change pages: the form that chooses objects (under their networks) and agents
// (under their objects, with their states) and the values to give them, its apply step with
// the checks, the confirmation of a mass delete and the delete itself. Every read or change
// goes through the module's data operations; the dispatcher has checked that the session has
// objects write or agents write before any of these runs.
#include <string>
#include <string_view>
#include <vector>

#include "core/TOperator.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/settings/TGlobalChangeForm.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kGlobalChangeForm = "settings_globalchange.xsi";
constexpr const char* kGlobalDeleteConfirm = "settings_globalchange_confirmdelete.xsi";
constexpr const char* kObjectListPage = "object.list.xsi";
constexpr const char* kNoGlobalChangeUser = "Failed to find current user session";

// True when any occurrence of the request's parameter equals `value` exactly.
bool AnyChoiceEquals(const THttpRequest& request, const char* name, std::string_view value) {
  for (int n = 0; const TNameValue* pair = request.FindParam(name, n); ++n) {
    if (pair->GetValue().View() == value) return true;
  }
  return false;
}

// True when the request has the parameter and its number equals `id`.
bool ChoiceIsId(const THttpRequest& request, const char* name, int id) {
  const TNameValue* pair = request.FindParam(name, 0);
  return pair != nullptr && pair->GetInt() == id;
}

// The text trimmed, when it is a non-empty run of decimal digits that fits an id; its
// number goes to `id`.
bool ReadLinkId(std::string_view text, uint32_t& id) {
  TString trimmed(text);
  trimmed.Trim();
  if (trimmed.IsEmpty() || !trimmed.IsNumeric() || trimmed.View().size() > 10) return false;
  const unsigned long long value = std::stoull(trimmed.Str());
  if (value > 0xFFFFFFFFull) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

// The state word of an agent row: "Deactivated" for an inactive agent, else its status's
// (none for a status outside Ok, Failed and Alarm).
const char* AgentStateWord(int status, bool active) {
  static const char* const kStatusWords[] = {"", "Ok", "Failed", "Alarm"};
  if (!active) return "Deactivated";
  return status >= 1 && status <= 3 ? kStatusWords[status] : "";
}

void AddHeadingRow(TTemplateVariable& loop, const char* idName, const char* idValue,
                   const char* nameName, const TString& text) {
  TTemplateLoopRow* row = loop.AddRow();
  row->AddValue(idName, idValue);
  row->AddValue(nameName, text.View());
}

}  // namespace

void TSettingsPages::ShowGlobalChange(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  GlobalChange(server, connection, request, TString());
}

void TSettingsPages::GlobalChange(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, const TString& message) {
  const uint32_t access = server.GetSessionAccess(request);
  TTemplateParams variables;
  if ((access & TOperator::kRightObjectsWrite) != 0) variables.AddValue("ACCESS_OBJECT_WRITE", 1);
  if ((access & TOperator::kRightAgentsWrite) != 0) variables.AddValue("ACCESS_AGENT_WRITE", 1);
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoGlobalChangeUser, kHomePage);
    return;
  }
  const bool ownOnly = (access & TOperator::kRightOwnObjects) != 0;
  TNameValueList groups;
  TNameValueList networks;
  TNameValueList actionLists;
  TNameValueList objects;
  TNameValueList agents;
  TNameValueList inputs;
  TString error;
  // GetObjectList answers true for a failure.
  if (!GetGroupList(groups, error) || !GetNetworkList(networks, 1, error) ||
      !GetActionLists(actionLists, 1, error) ||
      GetObjectList(objects, login, ownOnly, 0, 0, error) ||
      !GetAgentList(agents, 0, 1, login, ownOnly, false, error) ||
      !GetGraphInputList(inputs, error, 0, 1)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }

  TTemplateVariable* groupLoop = variables.AddLoop("lOperatorGroup");
  for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& group = groups.GetRecords().GetAt(i);
    TTemplateLoopRow* row = groupLoop->AddRow();
    if (ChoiceIsId(request, "lstOperatorGroup", group.GetInt("groupid"))) {
      row->AddValue("group_sel", "selected");
    }
    row->AddValue("groupid", group.GetText("groupid").View());
    row->AddValue("GROUP_NAME", group.GetText("groupname").View());
  }
  if (request.FindParam("chkDeleteObjects", 0) != nullptr) {
    variables.AddValue("deleteobjects_sel", "checked");
  }
  if (request.FindParam("chkDeleteAgents", 0) != nullptr) {
    variables.AddValue("deleteagents_sel", "checked");
  }

  // The four action-list choices: loop, its field, and the names of its row's variables.
  static const struct {
    const char* loop;
    const char* field;
    const char* selected;
    const char* id;
    const char* name;
  } kListChoices[] = {
      {"lAlarmAction", "lstAlarmAction", "alarmaction_sel", "alarmactionid", "alarmaction_name"},
      {"lAgentAlarmAction", "lstAgentAlarmAction", "agentalarmaction_sel", "agentalarmactionid",
       "agentalarmaction_name"},
      {"lRestartAction", "lstRestartAction", "restartaction_sel", "restartactionid",
       "restartaction_name"},
      {"lAgentRestartAction", "lstAgentRestartAction", "agentrestartaction_sel",
       "agentrestartactionid", "agentrestartaction_name"},
  };
  for (const auto& choice : kListChoices) {
    TTemplateVariable* loop = variables.AddLoop(choice.loop);
    for (int i = 0; i < actionLists.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& list = actionLists.GetRecords().GetAt(i);
      TTemplateLoopRow* row = loop->AddRow();
      if (ChoiceIsId(request, choice.field, list.GetInt("id")))
        row->AddValue(choice.selected, "selected");
      row->AddValue(choice.id, list.GetText("id").View());
      row->AddValue(choice.name, list.GetText("name").View());
    }
  }

  // Objects under the heading of their network, a blank row after each network that has
  // any; an object whose network is not listed does not show.
  TTemplateVariable* networkLoop = variables.AddLoop("lNetworks");
  TTemplateVariable* objectLoop = variables.AddLoop("lObjects");
  for (int i = 0; i < networks.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& network = networks.GetRecords().GetAt(i);
    const TString networkId = network.GetText("network_id");
    const TString networkName = network.GetText("network_name");
    TTemplateLoopRow* row = networkLoop->AddRow();
    row->AddValue("networkid", networkId.View());
    row->AddValue("network_name", networkName.View());
    if (AnyChoiceEquals(request, "lstNetworks", networkId.View())) {
      row->AddValue("network_selected", "selected");
    }
    bool any = false;
    for (int j = 0; j < objects.GetRecords().GetCount(); ++j) {
      const TPropertyRecord& object = objects.GetRecords().GetAt(j);
      if (object.GetInt("networkid") != network.GetInt("network_id")) continue;
      if (!any) {
        AddHeadingRow(*objectLoop, "objectid", "0", "objectname",
                      TString::Formatted("### %s ###", networkName.CStr()));
        any = true;
      }
      const TString objectId = object.GetText("objectid");
      TTemplateLoopRow* objectRow = objectLoop->AddRow();
      objectRow->AddValue("objectid", objectId.View());
      objectRow->AddValue("objectname", object.GetText("objectname").View());
      if (AnyChoiceEquals(request, "lstObjects", objectId.View())) {
        objectRow->AddValue("object_selected", "selected");
      }
    }
    if (any) AddHeadingRow(*objectLoop, "objectid", "0", "objectname", TString());
  }

  TTemplateVariable* inputLoop = variables.AddLoop("lStat");
  for (int i = 0; i < inputs.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& input = inputs.GetRecords().GetAt(i);
    const TString inputId = input.GetText("input_id");
    TTemplateLoopRow* row = inputLoop->AddRow();
    row->AddValue("inputid", inputId.View());
    row->AddValue("inputname", input.GetText("input_name").View());
    if (AnyChoiceEquals(request, "lstStatStorage", inputId.View())) {
      row->AddValue("input_selected", "selected");
    }
  }
  const TNameValue* mode = request.FindParam("lstStatMode", 0);
  variables.AddValue(mode == nullptr || mode->GetInt() == TGlobalChangeForm::kStoreStatistics
                         ? "statmode_enable"
                         : "statmode_disable",
                     "selected");

  // Agents under the heading of their object (one heading for a run of one object name),
  // a blank row between two objects.
  TTemplateVariable* agentLoop = variables.AddLoop("lAgents");
  TString previousObject;
  bool first = true;
  for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
    const TString objectName = agent.GetText("objectname");
    if (first || objectName != previousObject) {
      if (!first) AddHeadingRow(*agentLoop, "agentid", "0:0", "agentname", TString());
      AddHeadingRow(*agentLoop, "agentid", "0:0", "agentname",
                    TString::Formatted("### %s ###", objectName.CStr()));
      previousObject = objectName;
      first = false;
    }
    const TString agentId =
        TString::Formatted("%s:%s", agent.GetText("objectid").CStr(), agent.GetText("id").CStr());
    TTemplateLoopRow* row = agentLoop->AddRow();
    row->AddValue("agentid", agentId.View());
    row->AddValue("agentname", TString::Formatted("%s [%s]", agent.GetText("name").CStr(),
                                                  AgentStateWord(agent.GetInt("status"),
                                                                 agent.GetInt("active") != 0))
                                   .View());
    if (AnyChoiceEquals(request, "lstAgents", agentId.View())) {
      row->AddValue("agent_selected", "selected");
    }
  }

  static const struct {
    const char* field;
    const char* variable;
  } kTexts[] = {{"txtUpdateInterval", "testinterval"},
                {"txtAlarmGeneration", "alarmgeneration"},
                {"txtAlarmDelay", "alarmdelay"}};
  for (const auto& text : kTexts) {
    TString value;
    if (request.GetParamText(text.field, value)) variables.AddValue(text.variable, value.View());
  }
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("settings_error", message.View());
  }
  server.RenderPage(connection, request, variables, kGlobalChangeForm, nullptr, nullptr);
}

void TSettingsPages::ApplyGlobalChangeForm(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  const TGlobalChangeForm form = TGlobalChangeForm::Read(request.m_params);
  const TString message = form.Check();
  if (!message.IsEmpty()) {
    GlobalChange(server, connection, request, message);
    return;
  }
  if (form.HasDelete()) {
    ConfirmGlobalDelete(server, connection, request);
    return;
  }
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoGlobalChangeUser, kHomePage);
    return;
  }
  const uint32_t access = server.GetSessionAccess(request);
  TString error;
  if (!ApplyGlobalChange(request.m_params, (access & TOperator::kRightObjectsWrite) != 0,
                         (access & TOperator::kRightAgentsWrite) != 0, login,
                         (access & TOperator::kRightOwnObjects) != 0, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  SendRedirect(server, connection, kObjectListPage);
}

void TSettingsPages::ConfirmGlobalDelete(THttpServer& server, THttpConnection& connection,
                                         THttpRequest& request) {
  const uint32_t access = server.GetSessionAccess(request);
  const TString fallback = GetLocalLastUrl(request, kHomePage);
  TTemplateParams variables;
  // The link carries numbers only, written from the values read: a posted text such as
  // "4&oid=9" could otherwise add parameters to the delete.
  TString link("settings.globalchange_del.xsi?oid=");
  TString error;
  if ((access & TOperator::kRightObjectsWrite) != 0) {
    TPtrArray<uint32_t> ids;
    for (int n = 0; const TNameValue* pair = request.FindParam("lstObjects", n); ++n) {
      uint32_t id = 0;
      if (!ReadLinkId(pair->GetValue().View(), id) || id == 0) continue;
      if (ids.GetCount() > 0) link += ",";
      link += TString::Formatted("%u", id);
      ids.Add(id);
    }
    TPropertyRecordList names;
    if (ids.GetCount() > 0 && !GetObjectNamesById(ids, names, error)) {
      ShowMessagePage(server, connection, request, error.View(), fallback.View());
      return;
    }
    TTemplateVariable* loop = variables.AddLoop("lObjects");
    for (int i = 0; i < names.GetCount(); ++i) {
      const TPropertyRecord& name = names.GetAt(i);
      loop->AddRow()->AddValue("object_name", name.GetText("objectname").View());
    }
    if (names.GetCount() > 0) variables.AddValue("has_objects", 1);
  }
  link += "&aid=";
  if ((access & TOperator::kRightAgentsWrite) != 0) {
    TPtrArray<uint32_t> agentIds;
    for (int n = 0; const TNameValue* pair = request.FindParam("lstAgents", n); ++n) {
      const std::string_view value = pair->GetValue().View();
      const size_t colon = value.find(':');
      uint32_t objectId = 0;
      uint32_t agentId = 0;
      if (colon == std::string_view::npos || !ReadLinkId(value.substr(0, colon), objectId) ||
          !ReadLinkId(value.substr(colon + 1), agentId) || agentId == 0) {
        continue;
      }
      if (agentIds.GetCount() > 0) link += ",";
      link += TString::Formatted("%u_%u", objectId, agentId);
      agentIds.Add(agentId);
    }
    TNameValueList agents;
    if (agentIds.GetCount() > 0 && !GetObjectAgentList(agentIds, agents, error)) {
      ShowMessagePage(server, connection, request, error.View(), fallback.View());
      return;
    }
    TTemplateVariable* loop = variables.AddLoop("lAgents");
    for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
      const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
      loop->AddRow()->AddValue("agent_name",
                               TString::Formatted("%s - %s", agent.GetText("object_name").CStr(),
                                                  agent.GetText("agent_name").CStr())
                                   .View());
    }
    if (agents.GetRecords().GetCount() > 0) variables.AddValue("has_agents", 1);
  }
  variables.AddValue("nexturl", link.View());
  server.RenderPage(connection, request, variables, kGlobalDeleteConfirm, nullptr, nullptr);
}

void TSettingsPages::GlobalChangeDelete(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  TString login;
  if (!server.GetSessionUser(request, login)) {
    ShowMessagePage(server, connection, request, kNoGlobalChangeUser, kHomePage);
    return;
  }
  TString objectIds;
  TString agents;
  if (!request.GetParamText("oid", objectIds) || !request.GetParamText("aid", agents)) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  const uint32_t access = server.GetSessionAccess(request);
  TString error;
  if (!DeleteObjectsAndAgents(objectIds, agents, login, access,
                              (access & TOperator::kRightOwnObjects) != 0, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  SendRedirect(server, connection, kObjectListPage);
}

}  // namespace ov
