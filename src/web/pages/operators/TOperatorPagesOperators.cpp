// The operator pages: the list, the form with its checks and its store (which hands out the
// quick-login key once), the delete confirmation and the delete; and every operator's own
// settings and home page, which need no right (the session alone admits him to his own
// record). Every read or change goes through the module's data operations.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/TOperator.h"
#include "foundation/FileNames.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpSession.h"
#include "web/THttpSessionTable.h"
#include "web/TOperatorLoginCheck.h"
#include "web/WebPageHelpers.h"
#include "web/pages/operators/TOperatorPages.h"

namespace ov {

namespace {

constexpr const char* kOperatorListPage = "operator.list.xsi";
constexpr const char* kShownPassword = "******";
constexpr uint32_t kWrite = TOperator::kRightGroupsWrite;
constexpr uint32_t kRead = TOperator::kRightGroupsRead;

// The rights check boxes of the form and the template variable each sets to "checked".
struct TRightBox {
  uint32_t bit;
  const char* box;
  const char* variable;
};
constexpr TRightBox kRightBoxes[] = {
    {TOperator::kRightActionLists, "chkRightActionlist", "HAS_ACCESS_ACTIONLISTS"},
    {TOperator::kRightSettings, "chkRightSettings", "HAS_ACCESS_SETTINGS"},
    {TOperator::kRightSchedules, "chkRightSchedule", "HAS_ACCESS_SCHEDULES"},
    {TOperator::kRightObjectsRead, "chkRightObject_R", "HAS_ACCESS_OBJECTS_R"},
    {TOperator::kRightObjectsWrite, "chkRightObject_W", "HAS_ACCESS_OBJECTS_W"},
    {TOperator::kRightOwnObjects, "chkRightOwnerObjects", "HAS_ACCESS_OWNEROBJ"},
    {TOperator::kRightQuickLogin, "chkQuickLogin", "HAS_ACCESS_QUICKLOGIN"},
    {TOperator::kRightNetworksRead, "chkRightNetwork_R", "HAS_ACCESS_NETWORKS_R"},
    {TOperator::kRightNetworksWrite, "chkRightNetwork_W", "HAS_ACCESS_NETWORKS_W"},
    {TOperator::kRightAgentsRead, "chkRightAgent_R", "HAS_ACCESS_AGENTS_R"},
    {TOperator::kRightAgentsWrite, "chkRightAgent_W", "HAS_ACCESS_AGENTS_W"},
    {TOperator::kRightGroupsRead, "chkRightGroups_R", "HAS_ACCESS_GROUPS_R"},
    {TOperator::kRightGroupsWrite, "chkRightGroups_W", "HAS_ACCESS_GROUPS_W"},
    {TOperator::kRightDependency, "chkRightDependency", "HAS_ACCESS_DEPENDENCY"},
    {TOperator::kRightReportsRead, "chkRightReport_R", "HAS_ACCESS_REPORTS_R"},
    {TOperator::kRightReportsWrite, "chkRightReport_W", "HAS_ACCESS_REPORTS_W"},
    {TOperator::kRightSysadmin, "chkRightSysadmin", "HAS_ACCESS_SYSADMIN"},
    {TOperator::kRightTaskLists, "chkRightTasklist", "HAS_ACCESS_TASKLISTS"},
};

// Every bit that means a right (bits 20 to 31 mean nothing).
constexpr uint32_t kAllRights = 0xFFFFF;
constexpr std::pair<uint32_t, uint32_t> kWriteImpliesRead[] = {
    {TOperator::kRightObjectsWrite, TOperator::kRightObjectsRead},
    {TOperator::kRightNetworksWrite, TOperator::kRightNetworksRead},
    {TOperator::kRightAgentsWrite, TOperator::kRightAgentsRead},
    {TOperator::kRightGroupsWrite, TOperator::kRightGroupsRead},
    {TOperator::kRightReportsWrite, TOperator::kRightReportsRead},
};

// The text fields of the form: posted field, record pair, template variable.
struct TTextField {
  const char* field;
  const char* pair;
  const char* variable;
};
constexpr TTextField kTextFields[] = {
    {"txtPassWord", "password", "password"},
    {"txtEmail", "email", "email"},
    {"txtUserName", "username", "username"},
    {"txtSMSNumber", "sms", "smsnumber"},
    {"txtDescription", "description", "description"},
    {"txtPageGateUser", "pagegate", "pagegateuser"},
    {"txtCompression", "threshold", "compression_threshold"},
    {"txtInfoName", "infoname", "infoname"},
    {"txtInfoPhone", "infophone", "infophone"},
    {"txtInfoCellphone", "infocell", "infocellphone"},
    {"txtAddress1", "infoaddress1", "infoaddress1"},
    {"txtAddress2", "infoaddress2", "infoaddress2"},
    {"txtAdditional", "infoadditional", "additional"},
};

struct TFlagBox {
  const char* box;
  const char* pair;
  const char* variable;
};
constexpr TFlagBox kFlagBoxes[] = {
    {"chkTipOfTheDay", "tipoftheday", "WANTS_TIPOFTHEDAY"},
    {"chkSimpleInterface", "simpleinterface", "SIMPLE_INTERFACE"},
    {"chkUseWizard", "usewizard", "WANTS_WIZARD"},
};

bool Has(const THttpRequest& request, const char* name) {
  return request.FindParam(name, 0) != nullptr;
}

// The parameter trimmed; false when it is absent.
bool Trimmed(const THttpRequest& request, const char* name, TString& value) {
  if (!request.GetParamText(name, value)) return false;
  value.Trim();
  return true;
}

uint32_t ParamId(const THttpRequest& request, const char* name) {
  const int value = request.GetParamInt(name);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// Only digits, blanks and "-" (an empty text passes).
bool IsSmsText(std::string_view text) {
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != ' ' && c != '-') return false;
  }
  return true;
}

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One address: one "@" with text on both sides, no blank or control character.
bool IsMailAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : address) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// A list of addresses split at "," and ";", blanks around each dropped; an empty list
// passes, an empty element between two separators does not.
bool IsMailList(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(",;", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    const bool last = end == text.size();
    if (!(item.empty() && last && start == 0) && !IsMailAddress(item)) return false;
    if (last) break;
    start = end + 1;
  }
  return true;
}

// A login name is a folder of the operator's web file area, and "$" names the scheduler's
// own report runs.
bool IsUsableLogin(std::string_view login) {
  if (login.empty() || login.front() == '$' || !IsSafeWebName(login)) return false;
  for (char c : login) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The fields the operator form and the own-settings form share, in the order checked. On
// the own-settings form an empty password keeps the stored one; a new operator's form takes
// no "******", which would stand for a password he does not have.
bool CheckSharedFields(const THttpRequest& request, bool ownSettings, bool newOperator,
                       TString& message) {
  TString password;
  if (!Trimmed(request, "txtPassWord", password)) {
    message = "Password missing";
    return false;
  }
  if (!ownSettings && (password.IsEmpty() || (newOperator && password == kShownPassword))) {
    message = "Password can't be empty";
    return false;
  }
  if (!password.IsEmpty() && password.GetLength() < 3) {
    message = "Password is too short";
    return false;
  }
  TString repeated;
  if (!Trimmed(request, "txtPassWord2", repeated)) {
    message = "Password missing";
    return false;
  }
  // The form shows "******" in both fields: left as it is, or with the repetition emptied.
  if (password == kShownPassword ? !repeated.IsEmpty() && repeated != password
                                 : repeated != password) {
    message = "Passwords doesn't match";
    return false;
  }
  TString sms;
  if (!Trimmed(request, "txtSMSNumber", sms)) {
    message = "SMS missing";
    return false;
  }
  if (!IsSmsText(sms.View())) {
    message = "SMS number is invalid";
    return false;
  }
  TString threshold;
  if (!Trimmed(request, "txtCompression", threshold)) {
    message = "Compression threshold missing";
    return false;
  }
  if (!IsDigits(threshold.View()) || threshold.GetLength() > 9) {
    message = "Compression threshold is invalid";
    return false;
  }
  // The addresses become mail recipients.
  TString email;
  if (Trimmed(request, "txtEmail", email) && !IsMailList(email.View())) {
    message = "Invalid email address";
    return false;
  }
  return true;
}

void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
            TTemplateParams& variables, const char* templateName) {
  server.RenderPage(connection, request, variables, templateName, nullptr, nullptr);
}

TString SessionUser(THttpServer& server, const THttpRequest& request) {
  TString name;
  server.GetSessionUser(request, name);
  return name;
}

// The loop "l1" of the operator's groups, or "nogroup"; false when the list failed (the
// message page is shown).
bool AddGroupLoop(TOperatorPages& pages, THttpServer& server, THttpConnection& connection,
                  THttpRequest& request, TTemplateParams& variables, uint32_t operatorId,
                  const char* failUrl) {
  TNameValueList groups;
  TString error;
  if (!pages.GetGroupSelectList(groups, operatorId, 1, error)) {
    ShowMessagePage(server, connection, request, error.View(), failUrl);
    return false;
  }
  TTemplateVariable* loop = variables.AddLoop("l1");
  for (int i = 0; i < groups.GetRecords().GetCount(); ++i) {
    loop->AddRow()->AddValue("groupname", groups.GetRecords().GetAt(i).GetText("groupname").View());
  }
  if (groups.GetRecords().GetCount() == 0) variables.AddValue("nogroup", 1);
  return true;
}

}  // namespace

void TOperatorPages::AddReturnLinks(const THttpRequest& request, TTemplateParams& variables) {
  for (const char* name : {"nexturl", "lasturl"}) {
    TString url;
    if (request.GetParamText(name, url) && IsLocalUrl(url.View())) {
      variables.AddValue(name, url.View());
    }
  }
}

uint32_t TOperatorPages::MergeRights(uint32_t editorRights, uint32_t posted, uint32_t stored) {
  constexpr uint32_t kLimit = TOperator::kRightOwnObjects;
  // What the editor may hand out: a system administrator everything, anyone else his own
  // bits and the read right of each write right he holds (the write right opens its pages
  // already).
  uint32_t held = editorRights;
  if ((editorRights & TOperator::kRightSysadmin) != 0) held = kAllRights;
  for (const auto& [write, read] : kWriteImpliesRead) {
    if ((editorRights & write) != 0) held |= read;
  }
  uint32_t rights = (stored & ~held) | (posted & held);
  rights &= ~kLimit;
  if ((posted & kLimit) != 0 || ((editorRights & kLimit) != 0 && (stored & kLimit) != 0)) {
    rights |= kLimit;
  }
  return rights;
}

void TOperatorPages::ListOperators(THttpServer& server, THttpConnection& connection,
                                   THttpRequest& request) {
  const uint32_t access = server.GetSessionAccess(request);
  if ((access & (kRead | kWrite)) == 0) {
    ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
    return;
  }
  TNameValueList operators;
  TString error;
  if (!GetOperatorList(operators, request.GetParamInt("sort"), error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  const bool write = (access & kWrite) != 0;
  const TString self = SessionUser(server, request);
  TTemplateParams variables;
  TTemplateVariable* loop = variables.AddLoop("l1");
  if (write) variables.AddValue("ACCESS_GROUPS_W", "1");
  if (TRefPtr<THttpSession> session = server.FindSession(request)) {
    session->AddHistory(kOperatorListPage, "Operator list");
  }
  for (int i = 0; i < operators.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& record = operators.GetRecords().GetAt(i);
    TTemplateLoopRow* row = loop->AddRow();
    const TString login = record.GetText("username");
    const bool own = login == self;
    if (write) {
      row->AddValue("ACCESS_GROUPS_W", "1");
      if (!own) row->AddValue("SHOW_DELETE_ICON", "1");
    }
    if (record.GetText("availablenow") != "0" && !record.GetText("availablenow").IsEmpty()) {
      row->AddValue("OPERATOR_AVAILABLE", 1);
    }
    row->AddValue("username", login.View());
    row->AddValue("description", record.GetText("description").View());
    row->AddValue("operatorid", record.GetText("operatorid").View());
    if (own) row->AddValue("isowner", "1");
    TNameValueList groups;
    TString groupError;
    const uint32_t id = static_cast<uint32_t>(record.GetInt("operatorid"));
    if (GetGroupSelectList(groups, id, 1, groupError)) {
      TString names;
      for (int g = 0; g < groups.GetRecords().GetCount(); ++g) {
        if (g > 0) names += ", ";
        names += groups.GetRecords().GetAt(g).GetText("groupname");
      }
      row->AddValue("alarmgroup", names.View());
      if (groups.GetRecords().GetCount() == 0) row->AddValue("NOTASSIGNED", "1");
    }
  }
  Render(server, connection, request, variables, "operator_list.xsi");
}

void TOperatorPages::EditOperator(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request, bool firstShow, const TString& message) {
  if (!CheckPageAccess(server, connection, request, kWrite)) return;
  const uint32_t operatorId = ParamId(request, "operatorid");
  TString error;
  GetOperatorIdByName(SessionUser(server, request), error);
  if (!error.IsEmpty()) {
    ShowMessagePage(server, connection, request, error.View(), kOperatorListPage);
    return;
  }
  TTemplateParams variables;
  TNameValueList stored;
  if (operatorId != 0) {
    variables.AddValue("operatorid", static_cast<int>(operatorId));
    if (!GetOperator(operatorId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), kOperatorListPage);
      return;
    }
  } else {
    variables.AddValue("IFNewOperator", "1");
  }
  if (!message.IsEmpty()) {
    variables.AddValue("error", "1");
    variables.AddValue("operator_error", message.View());
  }
  if (!AddGroupLoop(*this, server, connection, request, variables, operatorId, kOperatorListPage)) {
    return;
  }
  for (const TTextField& field : kTextFields) {
    TString value;
    if (!request.GetParamText(field.field, value)) value = stored.GetText(field.pair);
    // A stored operator's login name never changes: the form shows the stored one.
    if (operatorId != 0 && std::string_view(field.pair) == "username") {
      value = stored.GetText(field.pair);
    }
    variables.AddValue(field.variable, value.View());
  }
  for (const TFlagBox& flag : kFlagBoxes) {
    const bool storedOn = operatorId != 0 && firstShow && stored.GetInt(flag.pair) != 0;
    // A new operator starts with the tip of the day, as the core makes him.
    const bool newDefault =
        operatorId == 0 && firstShow && std::string_view(flag.box) == "chkTipOfTheDay";
    if (Has(request, flag.box) || storedOn || newDefault) {
      variables.AddValue(flag.variable, "checked");
    }
  }
  variables.AddValue("ACCESS_GROUPS", "1");
  uint32_t mask = 0;
  if (operatorId != 0) {
    mask = static_cast<uint32_t>(std::strtoul(stored.GetText("access").CStr(), nullptr, 10));
  } else {
    for (const TRightBox& box : kRightBoxes) {
      if (box.bit != TOperator::kRightQuickLogin && Has(request, box.box)) mask |= box.bit;
    }
  }
  for (const TRightBox& box : kRightBoxes) {
    if ((mask & box.bit) != 0) variables.AddValue(box.variable, "checked");
  }
  if (operatorId != 0 && stored.GetInt("hasaccesskey") != 0)
    variables.AddValue("HAS_ACCESS_KEY", 1);
  Render(server, connection, request, variables, "operator_edit.xsi");
}

bool TOperatorPages::ValidateOperatorForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                          TString& message) {
  const uint32_t operatorId = ParamId(request, "operatorid");
  TString login;
  if (Trimmed(request, "txtUserName", login) || operatorId == 0) {
    if (login.IsEmpty()) {
      message = "Username can't be empty";
      return false;
    }
    if (login.GetLength() < 3) {
      message = "Username is too short";
      return false;
    }
  }
  if (operatorId == 0) {
    if (!IsUsableLogin(login.View())) {
      message = "Username contains invalid characters";
      return false;
    }
    TString error;
    if (GetOperatorIdByName(login, error) != -1 || !error.IsEmpty()) {
      message = error.IsEmpty() ? TString("An operator with this username already exists") : error;
      return false;
    }
  }
  if (!CheckSharedFields(request, false, operatorId == 0, message)) return false;
  if (!Has(request, "chkRightGroups_W") && operatorId != 0) {
    TString error;
    if (OperatorHasRight(operatorId, kWrite, error) && CountOperatorsWithRight(kWrite, error) < 2) {
      message = "Illegal to remove group/operator modify access for this operator";
      return false;
    }
  }
  return true;
}

bool TOperatorPages::StoreOperatorForm(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWrite)) return false;
  TOperatorFields fields;
  fields.id = ParamId(request, "operatorid");
  Trimmed(request, "txtUserName", fields.login);
  TString threshold;
  if (!Trimmed(request, "txtPassWord", fields.password) ||
      !Trimmed(request, "txtDescription", fields.description) ||
      !Trimmed(request, "txtSMSNumber", fields.sms) ||
      !Trimmed(request, "txtEmail", fields.email) ||
      !Trimmed(request, "txtPageGateUser", fields.pageGate) ||
      !Trimmed(request, "txtCompression", threshold) ||
      !Trimmed(request, "txtInfoName", fields.infoName) ||
      !Trimmed(request, "txtInfoPhone", fields.infoPhone) ||
      !Trimmed(request, "txtInfoCellphone", fields.infoCell) ||
      !Trimmed(request, "txtAddress1", fields.address1) ||
      !Trimmed(request, "txtAddress2", fields.address2) ||
      !Trimmed(request, "txtAdditional", fields.additional)) {
    return false;
  }
  fields.thresholdKb = static_cast<uint32_t>(std::strtoul(threshold.CStr(), nullptr, 10));
  fields.showTips = Has(request, "chkTipOfTheDay");
  fields.simpleInterface = Has(request, "chkSimpleInterface");
  fields.showWizard = Has(request, "chkUseWizard");
  fields.newAccessKey = request.FindParamContaining("btnNewAccessKey", 0) != nullptr;
  for (const TRightBox& box : kRightBoxes) {
    if (Has(request, box.box)) fields.rights |= box.bit;
  }
  TStoredOperator stored;
  TString error;
  if (!StoreOperator(fields, server.GetSessionAccess(request), stored, error)) {
    ShowMessagePage(server, connection, request, error.View(), kOperatorListPage);
    return false;
  }
  if (fields.id != 0) {
    if (THttpRouter* router = server.GetRouter()) {
      router->GetSessions().UpdateOperator(stored.login, stored.rights, fields.showTips,
                                           fields.simpleInterface, fields.showWizard,
                                           fields.thresholdKb, 3);
    }
  }
  if (stored.accessKey.IsEmpty()) return true;
  // Shown this once and never again: only its hash is kept. The page is the POST's answer,
  // so the key is in no address, history entry or log line.
  const TString text = TString::Formatted(
      "The new access key of operator %s is %s. Write it down now: it is shown only this once.",
      stored.login.CStr(), stored.accessKey.CStr());
  ShowMessagePage(server, connection, request, text.View(), kOperatorListPage);
  return false;
}

bool TOperatorPages::RemoveOperator(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWrite)) return true;
  const uint32_t operatorId = ParamId(request, "operatorid");
  if (operatorId == 0) return false;
  TNameValueList stored;
  TString error;
  if (!GetOperator(operatorId, stored, error)) {
    ShowMessagePage(server, connection, request, error.View(), kOperatorListPage);
    return true;
  }
  const TString login = stored.GetText("username");
  if (login == SessionUser(server, request)) {
    ShowMessagePage(server, connection, request, "You are not allowed to remove yourself",
                    kOperatorListPage);
    return true;
  }
  if (!CanDeleteOperator(operatorId, error) || !DeleteOperator(operatorId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kOperatorListPage);
    return true;
  }
  // His open session ends with him: a deleted operator keeps no access.
  if (THttpRouter* router = server.GetRouter()) {
    THttpSessionTable& sessions = router->GetSessions();
    if (TRefPtr<THttpSession> session = sessions.FindByUser(login)) sessions.Remove(session.Get());
  }
  return false;
}

void TOperatorPages::ConfirmRemoveOperator(THttpServer& server, THttpConnection& connection,
                                           THttpRequest& request) {
  if (!CheckPageAccess(server, connection, request, kWrite)) return;
  TTemplateParams variables;
  AddReturnLinks(request, variables);
  const uint32_t operatorId = ParamId(request, "operatorid");
  if (operatorId != 0) {
    const TString back = GetLocalLastUrl(request, kOperatorListPage);
    TNameValueList stored;
    TString error;
    if (!GetOperator(operatorId, stored, error)) {
      ShowMessagePage(server, connection, request, error.View(), back.View());
      return;
    }
    const TString login = stored.GetText("username");
    variables.AddValue("operatorname", login.View());
    variables.AddValue("operatorid", static_cast<int>(operatorId));
    if (login == SessionUser(server, request)) {
      ShowMessagePage(server, connection, request, "You are not allowed to remove yourself",
                      back.View());
      return;
    }
    if (!CanDeleteOperator(operatorId, error)) {
      ShowMessagePage(server, connection, request, error.View(), back.View());
      return;
    }
  }
  Render(server, connection, request, variables, "operator_confirmdelete.xsi");
}

namespace {

// The session operator's id; -1 after the message page (the lock text, or none when he no
// longer exists).
int64_t OwnId(TOperatorPages& pages, THttpServer& server, THttpConnection& connection,
              THttpRequest& request) {
  TString error;
  const int64_t id = pages.GetOperatorIdByName(SessionUser(server, request), error);
  if (id == -1) {
    ShowMessagePage(
        server, connection, request,
        error.IsEmpty() ? std::string_view(TOperatorLoginCheck::kOperatorDeleted) : error.View(),
        kHomePage);
  }
  return id;
}

}  // namespace

void TOperatorPages::ShowUserHome(THttpServer& server, THttpConnection& connection,
                                  THttpRequest& request) {
  TTemplateParams variables;
  variables.AddValue("username", SessionUser(server, request).View());
  Render(server, connection, request, variables, "user_home.xsi");
}

void TOperatorPages::ShowOwnSettings(THttpServer& server, THttpConnection& connection,
                                     THttpRequest& request, bool, const TString& message) {
  const int64_t id = OwnId(*this, server, connection, request);
  if (id == -1) return;
  const uint32_t operatorId = static_cast<uint32_t>(id);
  TNameValueList stored;
  TString error;
  if (!GetOperator(operatorId, stored, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return;
  }
  TTemplateParams variables;
  if (!AddGroupLoop(*this, server, connection, request, variables, operatorId, kHomePage)) return;
  variables.AddValue("username", SessionUser(server, request).View());
  constexpr TTextField kOwnFields[] = {
      {"txtEmail", "email", "email"},
      {"txtPassWord", "password", "password"},
      {"txtSMSNumber", "sms", "smsnumber"},
      {"txtPageGateUser", "pagegate", "pagegateuser"},
      {"txtCompression", "threshold", "compression_threshold"},
  };
  for (const TTextField& field : kOwnFields) {
    TString value;
    if (!request.GetParamText(field.field, value)) value = stored.GetText(field.pair);
    variables.AddValue(field.variable, value.View());
  }
  // The stored flag or the posted box, as a refused form comes back.
  for (const TFlagBox& flag : kFlagBoxes) {
    if (stored.GetInt(flag.pair) != 0 || Has(request, flag.box)) {
      variables.AddValue(flag.variable, "checked");
    }
  }
  if (!message.IsEmpty()) {
    variables.AddValue("error", "1");
    variables.AddValue("operator_error", message.View());
  }
  Render(server, connection, request, variables, "operator_mysettings.xsi");
}

bool TOperatorPages::ValidateOwnSettingsForm(THttpServer&, THttpConnection&, THttpRequest& request,
                                             TString& message) {
  return CheckSharedFields(request, true, false, message);
}

bool TOperatorPages::StoreOwnSettingsForm(THttpServer& server, THttpConnection& connection,
                                          THttpRequest& request) {
  const int64_t id = OwnId(*this, server, connection, request);
  if (id == -1) return false;
  TOperatorFields fields;
  fields.id = static_cast<uint32_t>(id);
  TString threshold;
  if (!Trimmed(request, "txtPassWord", fields.password) ||
      !Trimmed(request, "txtSMSNumber", fields.sms) ||
      !Trimmed(request, "txtEmail", fields.email) ||
      !Trimmed(request, "txtPageGateUser", fields.pageGate) ||
      !Trimmed(request, "txtCompression", threshold)) {
    return false;
  }
  fields.thresholdKb = static_cast<uint32_t>(std::strtoul(threshold.CStr(), nullptr, 10));
  fields.showTips = Has(request, "chkTipOfTheDay");
  fields.simpleInterface = Has(request, "chkSimpleInterface");
  fields.showWizard = Has(request, "chkUseWizard");
  TString login;
  TString error;
  if (!StoreOwnSettings(fields, login, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHomePage);
    return false;
  }
  // His next reply already uses the new flags and threshold; the rights are not touched.
  if (THttpRouter* router = server.GetRouter()) {
    router->GetSessions().UpdateOperator(login, 0, fields.showTips, fields.simpleInterface,
                                         fields.showWizard, fields.thresholdKb, 2);
  }
  return true;
}

}  // namespace ov
