// The pages of the alarm action lists: the lists, the list form and its store, one list with
// its actions, the default mark, the confirmation and deletion of a list and of one action.
// Every read or change goes through the module's data operations; the dispatcher has checked
// the action-list right before any of these runs.
#include <string>

#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kListsPage = "settings.actionlist.xsi";
constexpr const char* kListPage = "settings.actionlist_edit.xsi?listid=%d";
constexpr const char* kFormTemplate = "settings_actionlist_prop.xsi";

// The page to return to: the parameter's text, else the lists.
TString ReturnUrl(const THttpRequest& request) {
  TString url;
  return request.GetParamText("lasturl", url) ? url : TString(kListsPage);
}

void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
            TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

// The list page of `listId`, the target of every redirect and failure link of one list.
TString ListPage(uint32_t listId) {
  return TString::Formatted(kListPage, static_cast<int>(listId));
}

}  // namespace

void TSettingsPages::ActionLists(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  TNameValueList lists;
  TString error;
  if (!GetActionLists(lists, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kListsPage);
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < lists.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& list = lists.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("actionname", list.GetText("name").View());
    row->AddValue("actiondescription", list.GetText("description").View());
    row->AddValue("listid", list.GetText("id").View());
    if (list.GetText("default") == "1") row->AddValue("ISDEFAULT", 1);
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kListsPage, "Action list");
  }
  Render(server, connection, request, variables, "settings_actionlist.xsi");
}

void TSettingsPages::NewActionList(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("newlist", 1);
  variables.AddValue("lasturl", ReturnUrl(request).View());
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::ActionListProperties(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return;
  TNameValueList list;
  TString error;
  if (!GetActionList(listId, list, error)) {
    ShowMessagePage(
        server, connection, request, error.View(),
        TString::Formatted("settings.actionlist_settings.xsi?listid=%d", static_cast<int>(listId))
            .View());
    return;
  }
  TTemplateParams variables;
  variables.AddValue("lasturl", ReturnUrl(request).View());
  variables.AddValue("listid", list.GetText("id").View());
  variables.AddValue("name", list.GetText("name").View());
  variables.AddValue("comment", list.GetText("description").View());
  if (list.GetText("default") == "1") variables.AddValue("defaultchecked", "checked");
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::StoreActionList(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request) {
  TString name;
  TString description;
  if (!request.GetParamText("txtName", name) || !request.GetParamText("txtDescription", description)) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  uint32_t listId = static_cast<uint32_t>(request.GetParamInt("listid"));
  const TString lastUrl = ReturnUrl(request);
  name.Trim();
  description.Trim();
  TString error;
  if (name.IsEmpty()) {
    error = "Name can not be empty";
  } else if (CreateActionList(listId, name, description,
                              request.FindParam("chkDefault", 0) != nullptr, error)) {
    SendRedirect(server, connection, ListPage(listId).View());
    return;
  }
  // The form again with what was posted and the message.
  TTemplateParams variables;
  variables.AddValue("lasturl", lastUrl.View());
  variables.AddValue("listid", request.GetParamInt("listid"));
  variables.AddValue("name", name.View());
  variables.AddValue("comment", description.View());
  variables.AddValue("error", 1);
  variables.AddValue("settings_error", error.View());
  Render(server, connection, request, variables, kFormTemplate);
}

void TSettingsPages::EditActionList(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  const uint32_t listId = static_cast<uint32_t>(request.GetParamInt("listid"));
  if (listId == 0) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  TNameValueList list;
  TNameValueList actions;
  TString error;
  if (!GetActionList(listId, list, error) || !GetActionListView(listId, actions, error)) {
    ShowMessagePage(server, connection, request, error.View(), ListPage(listId).View());
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < actions.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& action = actions.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    // The position text is markup made from numbers only.
    row->Add(TTemplateVariable::FromMarkup("taskorder", action.GetText("pos_string").View()));
    row->AddValue("tasktype", action.GetText("type").View());
    row->AddValue("taskdescr", action.GetText("description").View());
    row->AddValue("taskid", action.GetText("id").View());
    row->AddValue("listid", static_cast<int>(listId));
  }
  if (list.GetText("default") == "1") variables.AddValue("ISDEFAULT", 1);
  TString listIdText;
  request.GetParamText("listid", listIdText);
  variables.AddValue("listid", listIdText.View());
  const TString name = list.GetText("name");
  variables.AddValue("listname", name.View());
  variables.AddValue("comment", list.GetText("description").View());
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    // The history bar escapes its names as it renders them.
    const std::string_view url =
        std::string_view(request.m_url)
            .substr(!request.m_url.empty() && request.m_url[0] == '/' ? 1 : 0);
    session->AddHistory(TString(url), TString::Formatted("Action list info %s", name.CStr()));
  }
  Render(server, connection, request, variables, "settings_actionlist_edit.xsi");
}

void TSettingsPages::MakeDefaultActionList(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return;
  RunCommand(server, connection, request, ListPage(listId).View(), ListPage(listId).View(),
             [&](TString& error) { return MakeDefaultActionList(listId, error); });
}

void TSettingsPages::ConfirmRemoveActionList(THttpServer& server, THttpConnection& connection,
                                             THttpRequest& request) {
  TTemplateParams variables;
  // Both become links of the page: an address of another site or a script is not followed.
  TString text;
  if (request.GetParamText("nexturl", text)) {
    variables.AddValue("nexturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
  if (request.GetParamText("lasturl", text)) {
    variables.AddValue("lasturl", IsLocalUrl(text.View()) ? text.View() : kHomePage);
  }
  if (request.FindParam("listid", 0) != nullptr) {
    const uint32_t listId = static_cast<uint32_t>(request.GetParamInt("listid"));
    TNameValueList list;
    TString error;
    if (!GetActionList(listId, list, error)) {
      ShowMessagePage(server, connection, request, error.View(), "");
      return;
    }
    variables.AddValue("listname", list.GetText("name").View());
    if (!CanDeleteActionList(listId, error)) {
      ShowMessagePage(server, connection, request, "Illegal to remove the default actionlist", "");
      return;
    }
  }
  Render(server, connection, request, variables, "settings_alconfirmdelete.xsi");
}

bool TSettingsPages::DeleteActionList(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return false;
  TString error;
  if (!DeleteActionList(listId, error)) {
    ShowMessagePage(server, connection, request, error.View(), "");
    return false;
  }
  return true;
}

void TSettingsPages::DeleteAction(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  if (request.FindParam("taskid", 0) == nullptr || request.FindParam("listid", 0) == nullptr) {
    server.SendStatus(connection, http::kBadRequest);
    return;
  }
  const uint32_t listId = static_cast<uint32_t>(request.GetParamInt("listid"));
  const uint32_t actionId = static_cast<uint32_t>(request.GetParamInt("taskid"));
  RunCommand(server, connection, request, ListPage(listId).View(), ListPage(listId).View(),
             [&](TString& error) { return DeleteAction(listId, actionId, error); });
}

}  // namespace ov
