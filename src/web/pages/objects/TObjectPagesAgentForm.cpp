// The agent form of the object module: the page that offers every agent kind for a host, the
// form of a new or stored agent (a common part and a part built from the kind's own property
// pages), and its store, which checks the whole form before anything changes and otherwise
// shows it again with what was typed and the reason. Values enter the template variables as
// plain text and are escaped there, once; the controls the builder writes are markup with
// every embedded value escaped.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TOperator.h"
#include "core/TPropertyDescriptor.h"
#include "core/TPropertyGroup.h"
#include "core/TPropertyOption.h"
#include "core/TPropertyPage.h"
#include "core/TPropertyPageList.h"
#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateLoopRow.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr const char* kStoredPasswordText = "******";
constexpr const char* kRetypePassword = "Enter the new password again";
constexpr const char* kObjectListPage = "object.list.xsi";
constexpr const char* kAgentEditTemplate = "agent_edit.xsi";

// The descriptor's value: its first option's value, empty without options.
TString ValueOf(const TPropertyDescriptor& descriptor) {
  return descriptor.GetOptionCount() > 0 ? descriptor.GetOption(0).GetValue() : TString();
}

const TNameValue* Posted(const THttpRequest* request, const TString& field) {
  return request != nullptr ? request->FindParam(field.CStr(), 0) : nullptr;
}

// The text a text-like control shows: the posted one when there is one, else the stored one.
TString ShownText(const TPropertyDescriptor& descriptor, const THttpRequest* request) {
  const TNameValue* posted = Posted(request, descriptor.GetFieldName());
  return posted != nullptr ? posted->GetValue() : ValueOf(descriptor);
}

// A tick posted as a non-zero number wins; otherwise the stored value decides (a box that was
// not ticked is not posted at all, so it falls back to what is stored).
bool IsChecked(const TPropertyDescriptor& descriptor, const THttpRequest* request) {
  const TNameValue* posted = Posted(request, descriptor.GetFieldName());
  if (posted != nullptr && posted->GetInt() != 0) return true;
  return std::atoi(ValueOf(descriptor).CStr()) != 0;
}

// A password typed on the refused post that is not the placeholder of the stored one.
bool IsNewPassword(const TNameValue* posted) {
  return posted != nullptr && !posted->GetValue().IsEmpty() &&
         posted->GetValue() != kStoredPasswordText;
}

std::string TitleAttribute(const TPropertyDescriptor& descriptor) {
  if (descriptor.GetHelp().IsEmpty()) return {};
  return " title=\"" + HtmlEscape(descriptor.GetHelp().View()).Str() + "\"";
}

// The enumeration window's link; its URL sits in an attribute, the shared script opens it.
std::string EnumerationLink(const TPropertyDescriptor& descriptor, uint32_t objectId,
                            int32_t agentId) {
  const TString url = TString::Formatted(
      "object.enum1.xsi?objectid=%d&agentid=%d&selector=%s&field=%s&steps=%d",
      static_cast<int>(objectId), static_cast<int>(agentId),
      UrlEncodeValue(descriptor.GetSelector().View()).CStr(),
      UrlEncodeValue(descriptor.GetFieldName().View()).CStr(),
      static_cast<int>(descriptor.GetSteps()));
  return "&nbsp;<a class=\"enumlink\" title=\"Enumeration\" href=\"" +
         HtmlEscape(url.View()).Str() +
         "\" target=\"Selection\"><img align=\"bottom\" src=\"img/bu_popup.gif\" width=\"13\" "
         "height=\"11\" border=\"0\" alt=\"Enumeration\"></a>";
}

struct TControl {
  std::string markup;
  bool wide = false;
};

TControl BuildControl(const TPropertyDescriptor& d, uint32_t objectId, int32_t agentId,
                      const THttpRequest* request, bool enumerationLinks, int& linkCounter) {
  const std::string name = HtmlEscape(d.GetFieldName().View()).Str();
  const std::string title = TitleAttribute(d);
  TControl control;
  switch (d.GetType()) {
    case TPropertyDescriptor::kText:
      control.markup = "<input class=\"inputonerow\" type=\"text\" size=" +
                       std::to_string(d.GetSize()) + " name=\"" + name + "\" value=\"" +
                       HtmlEscape(ShownText(d, request).View()).Str() + "\"" + title + ">";
      if (enumerationLinks && d.GetEnumerate() != 0) control.markup += EnumerationLink(d, objectId, agentId);
      break;
    case TPropertyDescriptor::kSelection:
      control.markup = "<select class=\"inputonerow\" name=\"" + name + "\"" + title + ">\n";
      for (const TPropertyOption& option : d.GetOptions()) {
        control.markup += "<option value=\"" + HtmlEscape(option.GetValue().View()).Str() +
                          "\" " + (option.IsSelected() ? "selected" : "") + ">" +
                          HtmlEscape(option.GetLabel().View()).Str() + "</option>\n";
      }
      control.markup += "</select>\n";
      break;
    case TPropertyDescriptor::kCheckBox:
      control.markup = "<input type=\"checkbox\" name=\"" + name + "\" value=\"1\" " +
                       (IsChecked(d, request) ? "checked" : "") + title + ">";
      break;
    case TPropertyDescriptor::kPassword: {
      // What was typed never goes back into the page: the stored placeholder or nothing.
      control.markup = "<input class=\"inputonerow\" type=\"password\" size=" +
                       std::to_string(d.GetSize()) + " name=\"" + name + "\" value=\"" +
                       HtmlEscape(ValueOf(d).View()).Str() + "\"" + title + ">";
      if (IsNewPassword(Posted(request, d.GetFieldName()))) {
        control.markup += " <span class=\"field-error\">" + std::string(kRetypePassword) +
                          "</span>";
      }
      break;
    }
    case TPropertyDescriptor::kLinkCheckBox:
      control.markup = "<input type=\"checkbox\" name=\"" + name + "\" value=\"1\" " +
                       (IsChecked(d, request) ? "checked" : "") + title +
                       "><input type=\"hidden\" name=\"hLinkNum" + std::to_string(linkCounter) +
                       "\" value=\"" + std::to_string(linkCounter) + "\">" +
                       HtmlEscape(d.GetName().View()).Str();
      ++linkCounter;
      control.wide = true;
      break;
    case TPropertyDescriptor::kLinkSelection:
      control.markup = HtmlEscape(d.GetName().View()).Str() +
                       "&nbsp;<a href=\"agent.linkselection.xsi?objectid=" +
                       std::to_string(objectId) + "&amp;agentid=" + std::to_string(agentId) +
                       "\"><img align=\"bottom\" src=\"img/bu_popup.gif\" width=\"13\" "
                       "height=\"11\" border=\"0\" alt=\"\"></a>";
      control.wide = true;
      break;
    case TPropertyDescriptor::kMultiLineText:
      control.markup = "<textarea class=\"inputrows\" cols=" + std::to_string(d.GetWidth()) +
                       " rows=" + std::to_string(d.GetSize()) + " name=\"" + name + "\"" + title +
                       ">" + HtmlEscape(ShownText(d, request).View()).Str() + "</textarea>";
      break;
    case TPropertyDescriptor::kMultiLineText2:
      // Shown as text: an address an operator typed would otherwise be stored script.
      control.markup = HtmlEscape(ValueOf(d).View()).Str();
      break;
    default:
      break;
  }
  return control;
}

void AddHelp(TTemplateLoopRow& row, const TPropertyDescriptor& descriptor) {
  if (descriptor.IsHelpMarkup()) {
    row.Add(TTemplateVariable::FromMarkup("specDescription", descriptor.GetLabel().View()));
  } else {
    row.AddValue("specDescription", descriptor.GetLabel().View());
  }
}

void AddGroup(TTemplateVariable& rows, const TPropertyGroup& group, uint32_t objectId,
              int32_t agentId, const THttpRequest* request, bool enumerationLinks,
              int& linkCounter) {
  const bool compact = (group.GetKind() & 1u) != 0;
  std::string joined;
  for (int i = 0; i < group.GetDescriptorCount(); ++i) {
    const TPropertyDescriptor& descriptor = group.GetDescriptor(i);
    const TControl control =
        BuildControl(descriptor, objectId, agentId, request, enumerationLinks, linkCounter);
    if (compact) {
      joined += control.markup + HtmlEscape(descriptor.GetName().View()).Str();
      continue;
    }
    TTemplateLoopRow& row = *rows.AddRow();
    row.AddValue("specHeader",
                 group.GetTitle().IsEmpty() ? descriptor.GetName().View() : group.GetTitle().View());
    AddHelp(row, descriptor);
    if (control.wide) {
      row.AddValue("USE_DUALCOLUMN", 1);
      row.Add(TTemplateVariable::FromMarkup("specSpecial", control.markup));
    } else {
      row.Add(TTemplateVariable::FromMarkup("specInput", control.markup));
    }
  }
  if (!compact) return;
  TTemplateLoopRow& row = *rows.AddRow();
  row.AddValue("specHeader", group.GetTitle().View());
  row.AddValue("specDescription", group.GetDescription().View());
  row.Add(TTemplateVariable::FromMarkup("specInput", joined));
}

// The rights, the object and the object's existence: what all three pages check first. The
// ids are written back into the pages as the integers read, never as received.
bool ReadObject(TObjectPages& pages, THttpServer& server, THttpConnection& connection,
                THttpRequest& request, uint32_t& objectId) {
  if (!pages.ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite,
                              kNoAccessMessage, objectId, nullptr)) {
    return false;
  }
  TString name;
  TString error;
  if (pages.GetObjectName(objectId, name, error) != 0 || !error.IsEmpty()) {
    ShowMessagePage(server, connection, request,
                    error.IsEmpty() ? std::string_view("Object has been deleted") : error.View(),
                    GetLocalLastUrl(request, kObjectListPage).View());
    return false;
  }
  return true;
}

// agentid: an empty or absent one is a new agent (-1).
int32_t ReadAgentId(const THttpRequest& request, bool& present) {
  const TNameValue* agent = request.FindParam("agentid", 0);
  present = agent != nullptr;
  if (agent == nullptr || agent->GetValue().IsEmpty()) return -1;
  return agent->GetInt();
}

// agentid goes back as read: absent stays absent, an empty one stays empty (a new agent).
void AddAgentId(TTemplateLoopRow& variables, bool present, int32_t agentId) {
  if (!present) return;
  if (agentId < 0) {
    variables.AddValue("agentid", "");
  } else {
    variables.AddValue("agentid", agentId);
  }
}

TString ParamText(const THttpRequest& request, const char* name) {
  TString text;
  request.GetParamText(name, text);
  return text;
}

// The two action-list choices (l2 alarm, l3 restart); the ids compare as the texts they are.
bool AddActionLists(TObjectPages& pages, TTemplateLoopRow& variables, const TString& alarm,
                    const TString& restart, TString& error) {
  TNameValueList lists;
  if (!pages.GetActionLists(lists, 0, error)) return false;
  TTemplateVariable& l2 = *variables.AddLoop("l2");
  TTemplateVariable& l3 = *variables.AddLoop("l3");
  bool alarmSelected = false;
  bool restartSelected = false;
  for (int i = 0; i < lists.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& list = lists.GetRecords().GetAt(i);
    const TString id = list.GetText("id");
    for (TTemplateVariable* loop : {&l2, &l3}) {
      TTemplateLoopRow& row = *loop->AddRow();
      row.AddValue("listid", id.View());
      row.AddValue("listname", list.GetText("name").View());
      const bool selected = id == (loop == &l2 ? alarm : restart);
      if (selected) row.AddValue("selected", "selected");
      (loop == &l2 ? alarmSelected : restartSelected) |= selected;
    }
  }
  if (!restartSelected) variables.AddValue("norestart_selected", "selected");
  if (!alarmSelected) variables.AddValue("noalarm_selected", "selected");
  return true;
}

void AddChecked(TTemplateLoopRow& variables, const char* name, bool on, bool always) {
  if (on || always) variables.AddValue(name, on ? "checked" : "");
}

}  // namespace

void TObjectPages::AddAgentPropertyForm(TTemplateLoopRow& variables, const TPropertyPageList& pages,
                                        uint32_t objectId, int32_t agentId,
                                        const THttpRequest* request,
                                        bool enumerationLinks) {
  TTemplateVariable& sections = *variables.AddLoop("lSpecific");
  int linkCounter = 0;  // hLinkNum counts over the whole form
  for (int p = 0; p < pages.GetPageCount(); ++p) {
    const TPropertyPage& page = pages.GetPage(p);
    TTemplateLoopRow& section = *sections.AddRow();
    if (page.GetFlag() != 0) section.AddValue("BIG_SEPARATOR", 1);
    section.AddValue("specific_header", page.GetTitle().View());
    if (page.GetGroupCount() == 0) continue;
    TTemplateVariable& rows = *section.AddLoop("lSpecificProp");
    for (int g = 0; g < page.GetGroupCount(); ++g) {
      AddGroup(rows, page.GetGroup(g), objectId, agentId, request, enumerationLinks,
               linkCounter);
    }
  }
}

void TObjectPages::AgentNewPage(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request) {
  uint32_t objectId = 0;
  if (!ReadObject(*this, server, connection, request, objectId)) return;
  const TString lastUrl = ParamText(request, "lasturl");
  TNameValueList kinds;
  TString error;
  if (!GetAgentTypeList(kinds, 0, error)) {
    ShowMessagePage(server, connection, request, error.View(),
                    GetLocalLastUrl(request, kObjectListPage).View());
    return;
  }
  TTemplateParams variables;
  variables.AddValue("lasturl", lastUrl.View());
  variables.AddValue("objectid", static_cast<int>(objectId));
  TTemplateVariable& rows = *variables.AddLoop("l1");
  TTemplateVariable& descriptions = *variables.AddLoop("lDescArray");
  const int count = kinds.GetRecords().GetCount();
  for (int i = 0; i < count; i += 2) {
    TTemplateLoopRow& row = *rows.AddRow();
    for (int column = 1; column <= 2 && i + column - 1 < count; ++column) {
      const int index = i + column - 1;
      const TPropertyRecord& kind = kinds.GetRecords().GetAt(index);
      TTemplateLoopRow& description = *descriptions.AddRow();
      description.AddValue("arrIndex", index);
      description.AddValue("arrDescr", kind.GetText("description").View());
      const auto name = [column](const char* stem) { return std::string(stem) + std::to_string(column); };
      row.AddValue(name("column_id_"), TString::Formatted("ac_%d", index).View());
      row.AddValue(name("column_index_"), index);
      if (column == 2) row.AddValue("second_agent", 1);
      row.AddValue(name("agent_name"), kind.GetText("shortname").View());
      row.AddValue(name("agent_classname"), kind.GetText("classname").View());
      row.AddValue(name("agent_symbol"), kind.GetText("icon").View());
      row.AddValue(name("agent_descr"), kind.GetText("description").View());
    }
  }
  server.RenderPage(connection, request, variables, "agent_select2.xsi", nullptr, nullptr);
}

void TObjectPages::AgentEditPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  uint32_t objectId = 0;
  if (!ReadObject(*this, server, connection, request, objectId)) return;
  bool agentPresent = false;
  const int32_t agentId = ReadAgentId(request, agentPresent);
  const TString lastUrl = ParamText(request, "lasturl");
  const TString className = ParamText(request, "lstAgentType");
  const TString fallback = GetLocalLastUrl(request, kObjectListPage);

  TNameValueList result;
  TPropertyPageList pages;
  TString error;
  if (agentId < 0 && !IsAgentKind(className)) {
    ShowMessagePage(server, connection, request, "Invalid plugin classname", fallback.View());
    return;
  }
  if (agentId < 0) {
    GetNewAgentProperties(objectId, className, result, error);
    GetNewAgentStatisticsFields(objectId, className, &pages, error);
  } else {
    GetAgent(objectId, static_cast<uint32_t>(agentId), result, error);
    GetAgentStatisticsFields(objectId, static_cast<uint32_t>(agentId), &pages, error);
  }
  if (error.IsEmpty() && result.GetRecords().GetCount() == 0) {
    error = agentId < 0 ? "Invalid plugin classname" : "Agent has been deleted";
  }
  if (!error.IsEmpty()) {
    ShowMessagePage(server, connection, request, error.View(), fallback.View());
    return;
  }
  const TPropertyRecord& agent = result.GetRecords().GetAt(0);
  const TRefPtr<THttpSession> session = server.FindSession(request);
  const bool simple = session && session->GetSimpleInterface();

  TTemplateParams variables;
  variables.AddValue("lasturl", lastUrl.View());
  variables.AddValue("objectid", static_cast<int>(objectId));
  AddAgentId(variables, agentPresent, agentId);
  variables.AddValue("prop2initdisplay", simple ? "none" : "inline");
  // The simple interface starts with the kind's own settings folded.
  if (simple) variables.AddValue("SPECIFIC_FOLDED", 1);
  variables.AddValue("agentname", agent.GetText("name").View());
  variables.AddValue("agenttype", agent.GetText("type").View());
  variables.AddValue("agentupdateinterval", agent.GetText("updateinterval").View());
  variables.AddValue("alarm_message", agent.GetText("alarmmsg").View());
  variables.AddValue("restart_message", agent.GetText("restartmsg").View());
  variables.AddValue("alarm_subject", agent.GetText("alarmsubject").View());
  variables.AddValue("restart_subject", agent.GetText("restartsubject").View());
  variables.AddValue("agentspecific_docpage", agent.GetText("agentspecific_docpage").View());
  variables.AddValue("noauth", agent.GetText("noauth").View());
  if (agent.GetInt("noauth") == 0) {
    variables.AddValue("AGENT_AUTH", 1);
    variables.AddValue("agentusername", agent.GetText("username").View());
    variables.AddValue("agentpassword", agent.GetText("password").View());
  }
  variables.AddValue("agentalarmgeneration", agent.GetText("alarmgen").View());
  variables.AddValue("alarmdelay", agent.GetText("alarmdelay").View());
  AddChecked(variables, "agentactive", agent.GetInt("active") != 0, false);
  AddChecked(variables, "agentlogdowntime", agent.GetInt("logdowntime") != 0, false);
  variables.AddValue("agentparent", agent.GetText("parentname").View());
  variables.AddValue("parentid", agent.GetText("parentid").View());
  variables.AddValue("agentparentaddress", agent.GetText("parentaddress").View());
  variables.AddValue("agentshortname", className.View());
  if (agent.GetInt("directalarm") != 0) variables.AddValue("DIRECT_ALARM", 1);

  TString alarm = agent.GetText("alarmlist");
  TString restart = agent.GetText("restartlist");
  request.GetParamText("lstActionLists", alarm);
  request.GetParamText("lstRestartLists", restart);
  TString listError;
  if (!AddActionLists(*this, variables, alarm, restart, listError)) {
    ShowMessagePage(server, connection, request, listError.View(), kObjectListPage);
    return;
  }
  AddAgentPropertyForm(variables, pages, objectId, agentId, nullptr);
  server.RenderPage(connection, request, variables, kAgentEditTemplate, nullptr, nullptr);
}

int TObjectPages::AgentStorePage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  uint32_t objectId = 0;
  if (!ReadObject(*this, server, connection, request, objectId)) return 1;
  bool agentPresent = false;
  const int32_t agentId = ReadAgentId(request, agentPresent);
  const TString className = ParamText(request, "shortname");
  TPropertyRecord form;
  form.AddPairs(request.m_params);

  TString error;
  bool accepted = false;
  if (agentId < 0) {
    accepted = ParseNewAgentCommonProperties(objectId, className, form, error) &&
               ParseNewAgentProperties(objectId, className, form, error);
  } else {
    const auto id = static_cast<uint32_t>(agentId);
    accepted = ParseAgentCommonProperties(objectId, id, form, error) &&
               ParseAgentProperties(objectId, id, form, error);
  }
  if (accepted) {
    TString storeError;
    const int32_t stored = CreateAgent(objectId, agentId, className, form, storeError);
    if (storeError.IsEmpty() && stored <= 0) storeError = "Failed to store the agent";
    if (!storeError.IsEmpty()) {
      ShowMessagePage(server, connection, request, storeError.View(),
                      GetLocalLastUrl(request, kObjectListPage).View());
      return 1;
    }
    return 2;
  }

  // Refused: the form again with what was typed, except a typed password.
  TTemplateParams variables;
  variables.AddValue("objectid", static_cast<int>(objectId));
  AddAgentId(variables, agentPresent, agentId);
  variables.AddValue("agenttype", ParamText(request, "agenttype").View());
  variables.AddValue("agentshortname", className.View());
  variables.AddValue("lasturl", ParamText(request, "lasturl").View());
  variables.AddValue("error", "1");
  variables.AddValue("agent_error", error.View());
  variables.AddValue("agentname", ParamText(request, "txtAgentName").View());
  variables.AddValue("agentupdateinterval", ParamText(request, "txtUpdateInterval").View());
  variables.AddValue("agentusername", ParamText(request, "txtUsername").View());
  // The stored password's placeholder, or nothing: never the typed text.
  TString storedPassword;
  if (agentId >= 0) {
    TNameValueList stored;
    TString readError;
    GetAgent(objectId, static_cast<uint32_t>(agentId), stored, readError);
    if (stored.GetRecords().GetCount() > 0) {
      storedPassword = stored.GetRecords().GetAt(0).GetText("password");
    }
  }
  variables.AddValue("agentpassword", storedPassword.View());
  if (IsNewPassword(request.FindParam("txtPassword", 0))) {
    variables.AddValue("password_note", kRetypePassword);
  }
  variables.AddValue("agentalarmgeneration", ParamText(request, "txtAlarmGeneration").View());
  variables.AddValue("alarmdelay", ParamText(request, "txtAlarmDelay").View());
  variables.AddValue("agentparent", ParamText(request, "parentname").View());
  variables.AddValue("alarm_message", ParamText(request, "txtAlarmMessage").View());
  variables.AddValue("restart_message", ParamText(request, "txtRestartMessage").View());
  variables.AddValue("alarm_subject", ParamText(request, "txtAlarmSubject").View());
  variables.AddValue("restart_subject", ParamText(request, "txtRestartSubject").View());
  AddChecked(variables, "agentlogdowntime", request.FindParam("chkLogDowntime", 0) != nullptr,
             true);
  AddChecked(variables, "agentactive", request.FindParam("chkActive", 0) != nullptr, true);
  const TString noauth = ParamText(request, "noauth");
  if (std::atoi(noauth.CStr()) == 0) variables.AddValue("AGENT_AUTH", 1);
  variables.AddValue("noauth", noauth.View());

  TPropertyPageList pages;
  TString formError;
  if (agentId < 0) {
    GetNewAgentStatisticsFields(objectId, className, &pages, formError);
  } else {
    GetAgentStatisticsFields(objectId, static_cast<uint32_t>(agentId), &pages, formError);
  }
  AddAgentPropertyForm(variables, pages, objectId, agentId, &request);
  TString listError;
  if (!AddActionLists(*this, variables, ParamText(request, "lstActionLists"),
                      ParamText(request, "lstRestartLists"), listError)) {
    ShowMessagePage(server, connection, request, listError.View(), kObjectListPage);
    return 1;
  }
  server.RenderPage(connection, request, variables, kAgentEditTemplate, nullptr, nullptr);
  return 0;
}

}  // namespace ov
