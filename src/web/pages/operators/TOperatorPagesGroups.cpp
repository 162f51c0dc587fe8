// The operator group pages: the list, the form whose Add and Remove buttons move operators
// in and out of the group from post to post (the pending change travels in the hidden
// "members" and "removed" id lists until the store), its checks and its store, the delete
// confirmation and the delete. Every read or change goes through the module's operations.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/TOperator.h"
#include "foundation/TNameValue.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/WebPageHelpers.h"
#include "web/pages/operators/TOperatorPages.h"

namespace ov {

namespace {

constexpr const char* kGroupListPage = "group.list.xsi";
constexpr uint32_t kGroupsWrite = TOperator::kRightGroupsWrite;
constexpr uint32_t kGroupsRead = TOperator::kRightGroupsRead;
// Only this much of a name counts when names are compared.
constexpr int kNameCompareLength = 32;

using TIdList = std::vector<uint32_t>;

// "12;15;": each id in decimal followed by ";"; an entry that is not a number reads as 0.
TIdList ParseIds(std::string_view text) {
  TIdList ids;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string entry(text.substr(start, end - start));
    ids.push_back(static_cast<uint32_t>(std::strtoul(entry.c_str(), nullptr, 10)));
    start = end + 1;
  }
  return ids;
}

std::string FormatIds(const TIdList& ids) {
  std::string text;
  for (uint32_t id : ids) text += std::to_string(id) + ";";
  return text;
}

bool Contains(const TIdList& ids, uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void AddId(TIdList& ids, uint32_t id) {
  if (!Contains(ids, id)) ids.push_back(id);
}

void RemoveId(TIdList& ids, uint32_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// The posted members without the removed ones: removed wins.
TIdList PendingMembers(const THttpRequest& request) {
  TString members;
  TString removed;
  request.GetParamText("members", members);
  request.GetParamText("removed", removed);
  TIdList result = ParseIds(members.View());
  for (uint32_t id : ParseIds(removed.View())) RemoveId(result, id);
  return result;
}

// True when one value of the repeated parameter is the id.
bool Selected(const THttpRequest& request, const char* name, uint32_t id) {
  for (int n = 0;; ++n) {
    const TNameValue* pair = request.FindParam(name, n);
    if (pair == nullptr) return false;
    if (pair->GetInt() >= 0 && static_cast<uint32_t>(pair->GetInt()) == id) return true;
  }
}

void RenderGroupPage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

uint32_t GroupIdParam(const THttpRequest& request) {
  const int value = request.GetParamInt("groupid");
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

void TOperatorPages::ListGroups(THttpServer& server, THttpConnection& connection,
                                THttpRequest& request) {
  const uint32_t access = server.GetSessionAccess(request);
  if ((access & (kGroupsRead | kGroupsWrite)) == 0) {
    ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
    return;
  }
  TNameValueList groups;
  TString error;
  if (!GetGroupList(groups, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  const bool write = (access & kGroupsWrite) != 0;
  TTemplateParams variables;
  if (write) variables.AddValue("ACCESS_GROUPS_W", "1");
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& group = groups.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    row->AddValue("groupname", group.GetText("groupname").View());
    if (group.GetText("default") != "0") row->AddValue("group_default", "1");
    row->AddValue("groupid", group.GetText("groupid").View());
    row->AddValue("groupdescription", group.GetText("groupdescription").View());
    if (write) row->AddValue("ACCESS_GROUPS_W", "1");
  }
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kGroupListPage, "Operator group list");
  }
  RenderGroupPage(server, connection, request, variables, "group_list.xsi");
}

void TOperatorPages::EditGroup(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kGroupsWrite)) return;
  const uint32_t groupId = GroupIdParam(request);
  const bool add = request.FindParamContaining("btnAdd", 0) != nullptr;
  const bool remove = request.FindParamContaining("btnRemove", 0) != nullptr;
  TString text;
  request.GetParamText("members", text);
  TIdList members = ParseIds(text.View());
  text = TString();
  request.GetParamText("removed", text);
  TIdList removed = ParseIds(text.View());

  TTemplateParams variables;
  TNameValueList stored;
  TString error;
  if (groupId != 0) {
    variables.AddValue("groupid", static_cast<int>(groupId));
    if (!GetGroup(groupId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), kGroupListPage);
      return;
    }
  } else {
    variables.AddValue("IfNewGroup", "1");
  }
  if (request.FindParam("chkDefault", 0) != nullptr ||
      (groupId != 0 && GetDefaultGroupId() == groupId)) {
    variables.AddValue("CHECK_DEFAULT", "checked");
  }
  if (!message.IsEmpty()) {
    variables.AddValue("error", "1");
    variables.AddValue("group_error", message.View());
  }
  TString value;
  if (!request.GetParamText("txtGroupName", value)) value = stored.GetText("groupname");
  variables.AddValue("groupname", value.View());
  value = TString();
  if (!request.GetParamText("txtGroupDescription", value))
    value = stored.GetText("groupdescription");
  variables.AddValue("groupdescription", value.View());
  const int manager = request.FindParam("lstManager", 0) != nullptr
                          ? request.GetParamInt("lstManager")
                          : stored.GetInt("leaderid");

  TNameValueList operators;
  if (!GetOperatorList(operators, 1, error)) {
    ShowMessagePage(server, connection, request, error.View(), kGroupListPage);
    return;
  }
  TTemplateVariable* outside = variables.AddLoop("l1");
  TTemplateVariable* inside = variables.AddLoop("l2");
  TTemplateVariable* managers = variables.AddLoop("l3");
  for (int i = 0; i < operators.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& op = operators.GetRecords().GetAt(i);
    const uint32_t id = static_cast<uint32_t>(op.GetInt("operatorid"));
    const TString name = op.GetText("username");
    bool member = false;
    for (int n = 0; const TNameValue* pair = stored.FindNth("operatorid", n); ++n) {
      if (static_cast<uint32_t>(pair->GetInt()) == id) member = true;
    }
    if (member) AddId(members, id);
    if (add && Selected(request, "lstOperators", id)) {
      AddId(members, id);
      RemoveId(removed, id);
      member = true;
    }
    if (remove && Selected(request, "lstMembers", id)) {
      RemoveId(members, id);
      AddId(removed, id);
      member = false;
    }
    if (Contains(members, id)) member = true;
    if (member && !Contains(removed, id)) {
      TTemplateLoopRow* row = inside->AddRow();
      row->AddValue("operatorname", name.View());
      row->AddValue("operatorid", static_cast<int>(id));
      TTemplateLoopRow* choice = managers->AddRow();
      choice->AddValue("managerid", static_cast<int>(id));
      choice->AddValue("managername", name.View());
      if (manager > 0 && static_cast<uint32_t>(manager) == id) {
        choice->AddValue("managerselected", "selected");
      }
    } else {
      TTemplateLoopRow* row = outside->AddRow();
      row->AddValue("operatorname", name.View());
      row->AddValue("operatorid", static_cast<int>(id));
    }
  }
  // Rebuilt from the ids read, never the posted texts themselves.
  variables.AddValue("tempMembers", FormatIds(members));
  variables.AddValue("tempRemoved", FormatIds(removed));
  RenderGroupPage(server, connection, request, variables, "group_edit.xsi");
}

bool TOperatorPages::ValidateGroupForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                       TString& message) {
  const uint32_t groupId = GroupIdParam(request);
  const int manager = request.GetParamInt("lstManager");
  if (manager != 0 && !Contains(PendingMembers(request), static_cast<uint32_t>(manager))) {
    message = "Group manager not listed as group member";
    return false;
  }
  TString name;
  if (!request.GetParamText("txtGroupName", name)) {
    message = "Group name missing";
    return false;
  }
  name.Trim();
  if (name.IsEmpty()) {
    message = "Group name can't be empty";
    return false;
  }
  if (name.GetLength() > kNameCompareLength) name = name.Left(kNameCompareLength);
  TString error;
  const int64_t found = GetGroupIdByName(name, error);
  if (!error.IsEmpty()) {
    message = error;
    return false;
  }
  if (found != -1 && (groupId == 0 || found != static_cast<int64_t>(groupId))) {
    message = "Group with this name already exists";
    return false;
  }
  return true;
}

bool TOperatorPages::StoreGroupForm(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kGroupsWrite)) return false;
  if (request.FindParam("groupid", 0) == nullptr) return false;
  if (request.FindParamContaining("btnAdd", 0) != nullptr ||
      request.FindParamContaining("btnRemove", 0) != nullptr) {
    EditGroup(server, connection, request, TString());
    return false;
  }
  const uint32_t groupId = GroupIdParam(request);
  TString name;
  TString description;
  if (!request.GetParamText("txtGroupName", name) ||
      !request.GetParamText("txtGroupDescription", description)) {
    return false;
  }
  name.Trim();
  description.Trim();
  if (description.GetLength() > 255) description = description.Left(255);
  const int manager = request.GetParamInt("lstManager");
  TString error;
  if (!StoreGroup(groupId, name, description, request.FindParam("chkDefault", 0) != nullptr,
                  PendingMembers(request), manager > 0 ? static_cast<uint32_t>(manager) : 0,
                  error)) {
    ShowMessagePage(server, connection, request, error.View(),
                    TString::Formatted("group.edit.xsi?groupid=%u", groupId).View());
    return false;
  }
  return true;
}

void TOperatorPages::ConfirmRemoveGroup(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kGroupsWrite)) return;
  TTemplateParams variables;
  AddReturnLinks(request, variables);
  const uint32_t groupId = GroupIdParam(request);
  if (groupId != 0) {
    const TString back = GetLocalLastUrl(request, kGroupListPage);
    TNameValueList stored;
    TString error;
    if (!GetGroup(groupId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), kGroupListPage);
      return;
    }
    variables.AddValue("groupname", stored.GetText("groupname").View());
    variables.AddValue("groupid", static_cast<int>(groupId));
    if (!CanDeleteGroup(groupId, error)) {
      ShowMessagePage(server, connection, request, error.View(), back.View());
      return;
    }
  }
  RenderGroupPage(server, connection, request, variables, "group_confirmdelete.xsi");
}

bool TOperatorPages::RemoveGroup(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request) {
  const uint32_t groupId = GroupIdParam(request);
  if (groupId == 0) return false;
  if (!CheckPageAccess(server, connection, request, kGroupsWrite)) return true;
  TString error;
  if (!CanDeleteGroup(groupId, error) || !DeleteGroup(groupId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kGroupListPage);
    return true;
  }
  return false;
}

}  // namespace ov
