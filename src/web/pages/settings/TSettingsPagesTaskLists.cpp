// The task-list pages: the sortable list, the form (new, filled, or again after a refused
// check, keeping what was typed), its checks and store, one list's view, the confirmation
// and the delete. The dispatcher has checked the task-list right before any of these runs.
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/settings/TSettingsPages.h"

namespace ov {

namespace {

constexpr const char* kTaskListsPage = "settings.tasklist.xsi";

TString TaskListViewPage(uint32_t listId) {
  return TString::Formatted("settings.tasklist_edit.xsi?listid=%d", static_cast<int>(listId));
}

// The request's value of a form field, else the stored one; trimmed.
TString FormOrStored(const THttpRequest& request, const char* field, const TString& stored) {
  TString value = stored;
  request.GetParamText(field, value);
  value.Trim();
  return value;
}

}  // namespace

void TSettingsPages::TaskLists(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  TNameValueList lists;
  TString error;
  if (!GetTaskLists(lists, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kTaskListsPage);
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < lists.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& list = lists.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("ACCESS_TASKLIST", 1);
    row->AddValue("tasklist_name", list.GetText("tasklist_name").View());
    row->AddValue("tasklist_description", list.GetText("tasklist_status").View());
    row->AddValue("listid", list.GetText("tasklist_id").View());
    row->AddValue("status", "");
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kTaskListsPage, "Task list");
  }
  server.RenderPage(connection, request, variables, "settings_tasklist.xsi", nullptr, nullptr);
}

void TSettingsPages::ShowTaskListProperties(THttpServer& server, THttpConnection& connection,
                                            THttpRequest& request) {
  TaskListProperties(server, connection, request, TString());
}

void TSettingsPages::TaskListProperties(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request, const TString& message) {
  const uint32_t listId = static_cast<uint32_t>(request.GetParamInt("listid"));
  const TString nextUrl = GetLocalLastUrl(request, kHomePage);
  TTemplateParams variables;
  // Where the store goes back to: the request's page, else the lists.
  variables.AddValue("lasturl", GetLocalLastUrl(request, kTaskListsPage).View());
  if (!message.IsEmpty()) {
    variables.AddValue("error", 1);
    variables.AddValue("settings_error", message.View());
  }
  TString storedName;
  TString storedLimit;
  bool storedFinish = false;
  bool storedExpiry = false;
  TString error;
  if (listId != 0) {
    TNameValueList list;
    if (!GetTaskList(listId, list, error)) {
      ShowMessagePage(server, connection, request, error.View(), nextUrl.View());
      return;
    }
    storedName = list.GetText("name");
    storedLimit = list.GetText("timelimit");
    storedFinish = (list.GetInt("flags") & 1) != 0;
    storedExpiry = (list.GetInt("flags") & 2) != 0;
  }
  TNameValueList operators;
  TNameValueList groups;
  if (!GetOperatorList(operators, error) || !GetGroupList(groups, error)) {
    ShowMessagePage(server, connection, request, error.View(), nextUrl.View());
    return;
  }
  const int chosenGroup = request.GetParamInt("lstGroup");
  TTemplateVariable* groupLoop = variables.AddLoop("lGroup");
  for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& group = groups.GetRecords().GetAt(i);
    TTemplateLoopRow* row = groupLoop->AddRow();
    if (group.GetInt("groupid") == chosenGroup) row->AddValue("group_selected", "selected");
    row->AddValue("groupid", group.GetText("groupid").View());
    row->AddValue("groupname", group.GetText("groupname").View());
  }
  const int chosenOperator = request.GetParamInt("lstOperator");
  TTemplateVariable* operatorLoop = variables.AddLoop("lOperator");
  for (int i = 0; i < operators.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& op = operators.GetRecords().GetAt(i);
    TTemplateLoopRow* row = operatorLoop->AddRow();
    if (op.GetInt("operatorid") == chosenOperator) row->AddValue("operator_selected", "selected");
    row->AddValue("operatorid", op.GetText("operatorid").View());
    row->AddValue("operatorname", op.GetText("username").View());
  }
  if (listId != 0) variables.AddValue("listid", static_cast<int>(listId));
  variables.AddValue("time_limit", FormOrStored(request, "txtTimeLimit", storedLimit).View());
  const TString name = FormOrStored(request, "txtName", storedName);
  variables.AddValue("listname", name.View());
  // A box the browser did not send shows as stored: an unchecked box sends nothing.
  const bool finish = request.FindParam("chkNotificationFin", 0) != nullptr || storedFinish;
  const bool expiry = request.FindParam("chkNotificationExp", 0) != nullptr || storedExpiry;
  variables.AddValue("notification_fin", finish ? "checked" : "");
  variables.AddValue("notification_exp", expiry ? "checked" : "");
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    if (listId != 0) {
      session->AddHistory(
          TString::Formatted("settings.tasklist_prop.xsi?listid=%d", static_cast<int>(listId)),
          "Task list " + storedName);
    } else {
      session->AddHistory("settings.tasklist_new.xsi", "New task list");
    }
  }
  server.RenderPage(connection, request, variables, "settings_tasklist_prop.xsi", nullptr, nullptr);
}

bool TSettingsPages::ValidateTaskList(const THttpRequest& request, TString& error) {
  TString name;
  if (!request.GetParamText("txtName", name)) {
    error = "Name is missing";
    return false;
  }
  name.Trim();
  if (name.IsEmpty()) {
    error = "Name of tasklist can't be empty";
    return false;
  }
  TString limit;
  if (!request.GetParamText("txtTimeLimit", limit)) {
    error = "Time limit missing";
    return false;
  }
  TString trimmed = limit;
  trimmed.Trim();
  const int value = request.GetParamInt("txtTimeLimit");
  if (!trimmed.IsNumeric() || value < 0 || value > 99) {
    error = "Invalid time limit specified";
    return false;
  }
  return true;
}

void TSettingsPages::StoreTaskListForm(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  TString error;
  if (!ValidateTaskList(request, error)) {
    TaskListProperties(server, connection, request, error);
    return;
  }
  const TString nextUrl = GetLocalLastUrl(request, kHomePage);
  if (!StoreTaskList(static_cast<uint32_t>(request.GetParamInt("listid")), request.m_params,
                     error)) {
    ShowMessagePage(server, connection, request, error.View(), nextUrl.View());
    return;
  }
  SendRedirect(server, connection, nextUrl.View());
}

void TSettingsPages::EditTaskList(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return;
  TNameValueList list;
  TNameValueList tasks;
  TString error;
  if (listId == 0 || !GetTaskList(listId, list, error) || !GetTaskListTasks(listId, tasks, error)) {
    ShowMessagePage(server, connection, request,
                    listId == 0 ? "The tasklist has been deleted" : error.View(),
                    TaskListViewPage(listId).View());
    return;
  }
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < tasks.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& task = tasks.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("taskorder", task.GetText("pos_string").View());
    row->AddValue("tasktype", task.GetText("type").View());
    row->AddValue("taskdescr", task.GetText("description").View());
    row->AddValue("taskid", task.GetText("id").View());
    row->AddValue("listid", static_cast<int>(listId));
  }
  variables.AddValue("listid", static_cast<int>(listId));
  variables.AddValue("listname", list.GetText("name").View());
  variables.AddValue("liststatus", list.GetText("status").View());
  variables.AddValue("time_limit", list.GetText("timelimit").View());
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(TaskListViewPage(listId), "Task list " + list.GetText("name"));
  }
  server.RenderPage(connection, request, variables, "settings_tasklist_edit.xsi", nullptr, nullptr);
}

void TSettingsPages::ConfirmRemoveTaskList(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return;
  TTemplateParams variables;
  TString url;
  if (request.GetParamText("nexturl", url)) {
    variables.AddValue("nexturl", IsLocalUrl(url.View()) ? url.View() : kTaskListsPage);
  }
  const TString lastUrl = GetLocalLastUrl(request, kTaskListsPage);
  // The confirm button: the page the request names, else this list's delete.
  variables.AddValue(
      "deleteurl",
      url.IsEmpty() || !IsLocalUrl(url.View())
          ? TString::Formatted("settings.tasklist_delete.xsi?listid=%d&lasturl=%s",
                               static_cast<int>(listId), UrlEncodeValue(lastUrl.View()).CStr())
                .View()
          : url.View());
  variables.AddValue("lasturl", lastUrl.View());
  TNameValueList list;
  TString error;
  if (!GetTaskList(listId, list, error)) {
    ShowMessagePage(server, connection, request, error.View(), lastUrl.View());
    return;
  }
  variables.AddValue("listid", static_cast<int>(listId));
  variables.AddValue("tasklist_name", list.GetText("name").View());
  server.RenderPage(connection, request, variables, "settings_tasklist_confirmdelete.xsi", nullptr,
                    nullptr);
}

void TSettingsPages::DeleteTaskListPage(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  uint32_t listId = 0;
  if (!GetRequiredId(server, connection, request, "listid", listId)) return;
  const TString nextUrl = GetLocalLastUrl(request, kTaskListsPage);
  RunCommand(server, connection, request, nextUrl.View(), nextUrl.View(),
             [&](TString& error) { return DeleteTaskList(listId, error); });
}

}  // namespace ov
