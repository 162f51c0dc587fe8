// The object import pages (the upload form, and the upload taken out of its multipart body
// and handed to the import) and the dependency pages (the form that builds a tree from one
// host's agents, and its check and store). Every value they put into a page is escaped as
// it enters its variable.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/TAgentValueSet.h"
#include "core/TOperator.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr const char* kNoContent = "Object import failed (no content)";
constexpr const char* kTooBig = "Object import failed (too big file)";
constexpr const char* kObjectList = "object.list.xsi";
constexpr const char* kEmptyTreeName = "Name of new dependency tree can't be empty";
constexpr const char* kNoRootAgent = "Select a root agent";

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Import needs the change-objects and the administrator right, and is refused to an operator
// kept to his own objects.
bool MayImport(uint32_t rights) {
  return (rights & TOperator::kRightObjectsWrite) != 0 &&
         (rights & TOperator::kRightSysadmin) != 0 && (rights & TOperator::kRightOwnObjects) == 0;
}

// The dependency pages need an object right and the dependency right.
bool MayCreateDependency(uint32_t rights) {
  return (rights & (TOperator::kRightObjectsRead | TOperator::kRightObjectsWrite)) != 0 &&
         (rights & TOperator::kRightDependency) != 0;
}

bool CheckRights(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                 bool (*allowed)(uint32_t)) {
  if (allowed(server.GetSessionAccess(request))) return true;
  ShowMessagePage(server, connection, request, TObjectPages::kNoAccess, kHomePage);
  return false;
}

bool IsChosen(const THttpRequest& request, const char* name, int value) {
  for (int n = 0; const TNameValue* chosen = request.FindParam(name, n); ++n) {
    if (chosen->GetInt() == value) return true;
  }
  return false;
}

}  // namespace

TObjectPages::TUpload TObjectPages::ExtractUploadedText(const TString* contentType,
                                                        std::string_view body,
                                                        std::string& text) {
  if (contentType == nullptr) return TUpload::kNoContent;
  const std::string_view value = contentType->View();
  const size_t at = value.find("boundary=");
  if (at == std::string_view::npos) return TUpload::kNoContent;
  const std::string boundary =
      "--" + std::string(TrimBlanks(value.substr(at + std::string_view("boundary=").size())));
  std::string part;
  CopyUntilBoundary(body, boundary, &part);
  // The file's text ends at its first zero byte.
  std::string_view file(part.data(), std::min(part.size(), part.find('\0')));
  if (file.empty()) return TUpload::kNoContent;
  const size_t headersEnd = file.find("\r\n\r\n");
  if (headersEnd == std::string_view::npos) return TUpload::kNoContent;
  file = TrimBlanks(file.substr(headersEnd + 4));
  if (file.size() > kMaxImportSize) return TUpload::kTooBig;
  text.assign(file);
  return TUpload::kText;
}

void TObjectPages::ObjectImportPage(THttpServer& server, THttpConnection& connection,
                                    THttpRequest& request) {
  if (!CheckRights(server, connection, request, MayImport)) return;
  TTemplateParams variables;
  server.RenderPage(connection, request, variables, "object_import.xsi", nullptr, nullptr);
}

void TObjectPages::ObjectDoImportPage(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!CheckRights(server, connection, request, MayImport)) return;
  const TNameValue* contentType = request.FindHeaderContaining("Content-Type", 0);
  std::string text;
  switch (ExtractUploadedText(contentType != nullptr ? &contentType->GetValue() : nullptr,
                              request.m_body, text)) {
    case TUpload::kNoContent:
      ShowMessagePage(server, connection, request, kNoContent, kHomePage);
      return;
    case TUpload::kTooBig:
      ShowMessagePage(server, connection, request, kTooBig, kHomePage);
      return;
    case TUpload::kText:
      break;
  }
  RunCommand(server, connection, request, kHomePage, kObjectList,
             [&](TString& error) { return ImportObjects(TString(text), error); });
}

void TObjectPages::CreateDepPage(THttpServer& server, THttpConnection& connection,
                                 THttpRequest& request, const TString& error) {
  if (!CheckRights(server, connection, request, MayCreateDependency)) return;
  const TString lastUrl = GetLocalLastUrl(request, kHomePage);
  const TNameValue* objectParam = request.FindParam("objectid", 0);
  if (objectParam == nullptr) return;
  const uint32_t objectId = static_cast<uint32_t>(objectParam->GetInt());
  if (!CheckObjectAccess(server, connection, request, objectId)) return;

  TString failure;
  TNameValueList trees;
  if (!GetDependencyTreeList(trees, 0, failure)) {
    ShowMessagePage(server, connection, request, failure.View(), lastUrl.View());
    return;
  }
  TTemplateParams variables;
  const int chosenTree = request.GetParamInt("lstTree", 0);
  TTemplateVariable* treeRows = variables.AddLoop("lTree");
  for (int i = 0; i < trees.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& tree = trees.GetRecords().GetAt(i);
    TTemplateLoopRow& row = *treeRows->AddRow();
    row.AddValue("treename", tree.GetText("name").View());
    row.AddValue("treeid", tree.GetText("id").View());
    if (tree.GetInt("id") == chosenTree) row.AddValue("selected", "selected");
  }

  static const TAgentValueSet kRowValues = TAgentValueSet::Of({"hasdependency", "id", "name"});
  TNameValueList agents;
  if (!GetAgentStatusList(objectId, agents, kRowValues, failure)) {
    ShowMessagePage(server, connection, request, failure.View(), lastUrl.View());
    return;
  }
  const int chosenRoot = request.GetParamInt("lstAgents", 0);
  TTemplateVariable* rootRows = variables.AddLoop("lAgents");
  TTemplateVariable* childRows = variables.AddLoop("lChilds");
  for (int i = 0; i < agents.GetRecords().GetCount(); ++i) {
    const TPropertyRecord& agent = agents.GetRecords().GetAt(i);
    // An agent some tree tests already is offered neither as root nor as child.
    if (agent.GetInt("hasdependency") != 0) continue;
    const TString id = agent.GetText("id");
    TTemplateLoopRow& root = *rootRows->AddRow();
    root.AddValue("agentname", agent.GetText("name").View());
    root.AddValue("agentid", id.View());
    if (agent.GetInt("id") == chosenRoot) root.AddValue("selected", "selected");
    TTemplateLoopRow& child = *childRows->AddRow();
    child.AddValue("agentname", agent.GetText("name").View());
    child.AddValue("agentid", id.View());
    if (IsChosen(request, "lstChilds", agent.GetInt("id"))) child.AddValue("selected", "selected");
  }
  variables.AddValue("objectid", static_cast<int>(objectId));
  variables.AddValue("lasturl", lastUrl.View());
  // A form shown again keeps the name typed for a new tree.
  TString typedName;
  request.GetParamText("txtTreeName", typedName);
  variables.AddValue("newtreename", typedName.View());
  if (!error.IsEmpty()) {
    variables.AddValue("object_error", error.View());
    variables.AddValue("error", 1);
  }
  server.RenderPage(connection, request, variables, "object_createdep.xsi", nullptr, nullptr);
}

void TObjectPages::CreateDependencyPage(THttpServer& server, THttpConnection& connection,
                                        THttpRequest& request) {
  if (!CheckRights(server, connection, request, MayCreateDependency)) return;
  const TNameValue* objectParam = request.FindParam("objectid", 0);
  // A form without one of its fields is no form of this page: the dispatcher answers 400.
  if (objectParam == nullptr) return;
  const TString target = GetLocalLastUrl(request, kHomePage);
  TString name;
  if (request.FindParam("lstTree", 0) == nullptr || request.FindParam("lstAgents", 0) == nullptr ||
      !request.m_params.GetTrimmedValue("txtTreeName", &name)) {
    return;
  }
  const uint32_t objectId = static_cast<uint32_t>(objectParam->GetInt());
  if (!CheckObjectAccess(server, connection, request, objectId)) return;
  if (request.GetParamInt("lstTree", 0) == 0 && name.IsEmpty()) {
    CreateDepPage(server, connection, request, kEmptyTreeName);
    return;
  }
  if (request.GetParamInt("lstAgents", 0) == 0) {
    CreateDepPage(server, connection, request, kNoRootAgent);
    return;
  }
  RunCommand(server, connection, request, target.View(), target.View(), [&](TString& error) {
    return CreateDependencyTree(request.m_params, objectId, error);
  });
}

}  // namespace ov
