// The pages that change or remove hosts and agents: the object form's check and store, the
// agent delete, and the two confirmation pages a removal goes through. Each reads its form,
// calls one data operation (which takes the locks) and leaves a successful change to the
// dispatcher's redirect to "lasturl".
#include <string_view>

#include "core/TOperator.h"
#include "foundation/TNameValueList.h"
#include "foundation/TTemplateParams.h"
#include "web/PageUtil.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

constexpr const char* kHostList = "object.list.xsi";

// The parameter's text with blanks and line ends trimmed; empty when absent.
TString TrimmedParam(const THttpRequest& request, const char* name) {
  const TNameValue* pair = request.FindParam(name, 0);
  TString text = pair != nullptr ? pair->GetValue() : TString();
  text.Trim();
  return text;
}

int IntParam(const THttpRequest& request, const char* name) {
  const TNameValue* pair = request.FindParam(name, 0);
  return pair != nullptr ? pair->GetInt() : 0;
}

bool HasParam(const THttpRequest& request, const char* name) {
  return request.FindParam(name, 0) != nullptr;
}

// "nexturl" and "lasturl" as the request gives them, each only when given; the page escapes
// them on entry. The form's own targets: after the delete "nexturl", on Cancel "lasturl", each
// only when it is a local address, else the host list.
void AddReturnUrls(TTemplateParams& variables, const THttpRequest& request) {
  for (const char* name : {"nexturl", "lasturl"}) {
    if (const TNameValue* pair = request.FindParam(name, 0)) {
      variables.AddValue(name, pair->GetValue().View());
    }
  }
  const TNameValue* next = request.FindParam("nexturl", 0);
  variables.AddValue("delete_nexturl", next != nullptr && IsLocalUrl(next->GetValue().View())
                                           ? next->GetValue().View()
                                           : std::string_view(kHostList));
  variables.AddValue("cancel_url", GetLocalLastUrl(request, kHostList).View());
}

}  // namespace

bool TObjectPages::ValidateObjectForm(const THttpRequest& request, TString& message) {
  static const struct {
    const char* field;
    const char* missing;
  } kRequiredFields[] = {
      {"txtObjectName", "Object name missing"},
      {"txtObjectTarget", "Target key missing"},
      {"txtObjectDescription", "Description key missing"},
      {"txtMAC", "MAC key missing"},
  };
  for (const auto& required : kRequiredFields) {
    if (!HasParam(request, required.field)) {
      message = required.missing;
      return false;
    }
  }
  if (TrimmedParam(request, "txtObjectName").IsEmpty()) {
    message = "Object name is missing";
    return false;
  }
  const TString mac = TrimmedParam(request, "txtMAC");
  if (!mac.IsEmpty() && !IsValidMacAddress(mac.View())) {
    message = "Invalid MAC-address entered";
    return false;
  }
  if (TrimmedParam(request, "txtObjectTarget").IsEmpty()) {
    message = "Object address is missing";
    return false;
  }
  return true;
}

bool TObjectPages::ObjectStore(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return true;
  // An empty or absent id makes a new host.
  const TNameValue* idPair = request.FindParam("objectid", 0);
  const int32_t objectId =
      idPair != nullptr && !idPair->GetValue().IsEmpty() ? idPair->GetInt() : -1;
  if (objectId != -1 && !CheckObjectAccess(server, connection, request, objectId)) return true;
  TString login;
  server.GetSessionUser(request, login);
  const bool ownObjectsOnly =
      (server.GetSessionAccess(request) & TOperator::kRightOwnObjects) != 0;
  TString error;
  if (StoreObject(objectId, IntParam(request, "lstAlarmGroups"),
                  TrimmedParam(request, "txtObjectName"), TrimmedParam(request, "txtObjectTarget"),
                  TrimmedParam(request, "txtObjectDescription"),
                  IntParam(request, "lstActionLists"), IntParam(request, "lstRestartLists"),
                  TrimmedParam(request, "txtMAC"), HasParam(request, "chkActive"),
                  IntParam(request, "lstNetworks"), HasParam(request, "chkIsTemplate"),
                  objectId == -1 ? IntParam(request, "lstUseTemplate") : 0, login,
                  ownObjectsOnly, error) != 0) {
    ShowMessagePage(server, connection, request, error.View(), kHostList);
    return true;
  }
  return false;
}

bool TObjectPages::AgentDelete(THttpServer& server, THttpConnection& connection,
                               THttpRequest& request) {
  uint32_t objectId = 0;
  uint32_t agentId = 0;
  if (!ReadAgentCommand(server, connection, request, TOperator::kRightAgentsWrite, kNoAccess,
                        objectId, &agentId)) {
    return true;
  }
  TString error;
  if (!DeleteAgent(objectId, agentId, error)) {
    ShowMessagePage(server, connection, request, error.View(), kHostList);
    return true;
  }
  return false;
}

void TObjectPages::ObjectConfirmRemove(THttpServer& server, THttpConnection& connection,
                                       THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightObjectsWrite)) return;
  TTemplateParams variables;
  if (const TNameValue* id = request.FindParam("objectid", 0)) {
    const uint32_t objectId = static_cast<uint32_t>(id->GetInt());
    if (!CheckObjectAccess(server, connection, request, objectId)) return;
    // A host gone meanwhile still gets the page, with an empty name.
    TNameValueList object;
    TString error;
    GetObject(object, objectId, error);
    variables.AddValue("objectname", object.GetText("objectname").View());
    variables.AddValue("objectid", static_cast<int>(objectId));
  }
  AddReturnUrls(variables, request);
  server.RenderPage(connection, request, variables, "object_confirmdelete.xsi", nullptr, nullptr);
}

void TObjectPages::AgentConfirmRemove(THttpServer& server, THttpConnection& connection,
                                      THttpRequest& request) {
  if (!CheckAccess(server, connection, request, TOperator::kRightAgentsWrite)) return;
  TTemplateParams variables;
  const TNameValue* agentPair = request.FindParam("agentid", 0);
  const TNameValue* objectPair = request.FindParam("objectid", 0);
  if (agentPair != nullptr && objectPair != nullptr) {
    const uint32_t objectId = static_cast<uint32_t>(objectPair->GetInt());
    const uint32_t agentId = static_cast<uint32_t>(agentPair->GetInt());
    if (!CheckObjectAccess(server, connection, request, objectId)) return;
    TNameValueList agent;
    TString error;
    GetAgent(objectId, agentId, agent, error);
    if (agent.GetRecords().GetCount() > 0) {
      variables.AddValue("agentname", agent.GetRecords().GetAt(0).GetText("name").View());
    }
    TNameValueList object;
    GetObject(object, objectId, error);
    variables.AddValue("objectname", object.GetText("objectname").View());
    variables.AddValue("objectid", static_cast<int>(objectId));
    variables.AddValue("agentid", static_cast<int>(agentId));
  }
  AddReturnUrls(variables, request);
  server.RenderPage(connection, request, variables, "agent_confirmdelete.xsi", nullptr, nullptr);
}

}  // namespace ov
