#include "web/pages/user/TUserPages.h"

#include <strings.h>

#include <algorithm>

#include "core/ProgramVersion.h"
#include "core/TOperator.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"

namespace ov {

struct TUserPages::TCall {
  THttpServer& server;
  THttpConnection& connection;
  THttpRequest& request;
  TString login;
  bool restricted = true;

  const TNameValue* Param(const char* name) const { return request.FindParam(name, 0); }
};

namespace {

// Width and height compared as unsigned numbers, as the interface always did: a negative
// value ends at the maximum.
uint32_t Clamp(int value, uint32_t low, uint32_t high) {
  return std::clamp(static_cast<uint32_t>(value), low, high);
}

}  // namespace

void TUserPages::Dispatch(THttpServer& server, std::string_view, THttpConnection& connection,
                          THttpRequest& request, std::string_view) {
  TCall call{server, connection, request, TString(), true};
  const TNameValue* user = call.Param("user");
  const TNameValue* key = call.Param("key");
  if (user != nullptr) call.login = user->GetValue();
  // The key's digest is computed before any answer, so the time of a refusal does not tell
  // whether the operator has a key.
  const bool keyMatches = CheckAccessKey(call.login, key != nullptr ? key->GetValue() : TString());
  uint32_t rights = 0;
  if (user == nullptr || FindCaller(call.login, rights) != TCaller::kFound) {
    return SendBareStatus(call, http::kNotFound);
  }
  if ((rights & TOperator::kRightQuickLogin) == 0 || key == nullptr || !keyMatches) {
    LogRefusal(call.login, connection.GetClientAddress());
    return SendBareStatus(call, http::kForbidden);
  }
  call.restricted = (rights & TOperator::kRightSysadmin) == 0;
  RunExtractCommand(call);
}

void TUserPages::RunExtractCommand(TCall& call) {
  const TNameValue* cmd = call.Param("cmd");
  if (cmd == nullptr) return SendBareStatus(call, http::kNotFound);
  const char* word = cmd->GetValue().CStr();
  auto is = [word](const char* name) { return strcasecmp(word, name) == 0; };
  if (is("agent_graph")) return SendAgentGraph(call);
  if (is("agent_statusstring")) return SendAgentText(call, false);
  if (is("agent_uptimestring")) return SendAgentText(call, true);
  if (is("operator_status")) return SendOperatorStatus(call);
  // An HTML text: sent as a page a browser shows.
  if (is("credits")) return SendContent(call, "", kCreditsText, "text/html; charset=utf-8");
  if (is("version")) return SendContent(call, "", kProgramVersion);
  if (is("dir")) return SendDirectoryList(call);
  SendBareStatus(call, http::kNotFound);
}

void TUserPages::SendAgentGraph(TCall& call) {
  const TNameValue* id = call.Param("id");
  const TNameValue* param1 = call.Param("param1");
  if (id == nullptr || param1 == nullptr) return SendBareStatus(call, http::kNotFound);
  const uint32_t agentId = static_cast<uint32_t>(id->GetInt());
  const TNameValue* grid = call.Param("grid");
  const TNameValue* width = call.Param("width");
  const TNameValue* height = call.Param("height");
  const uint32_t w =
      Clamp(width != nullptr ? width->GetInt() : kDefaultWidth, kMinWidth, kMaxWidth);
  const uint32_t h =
      Clamp(height != nullptr ? height->GetInt() : kDefaultHeight, kMinHeight, kMaxHeight);
  if (call.restricted && !MayReadAgent(call.login, agentId)) {
    return SendBareStatus(call, http::kForbidden);
  }
  // The index counts the agent's statistics values from 0; only its low 16 bits count.
  const uint16_t index = static_cast<uint16_t>(param1->GetInt());
  TPtrArray<std::vector<uint8_t>> images;
  TPtrArray<uint32_t> sizes;
  if (!GetAgentGraph(agentId, index, images, sizes, w, h, grid == nullptr || grid->GetInt() != 0) ||
      images.GetCount() == 0 || sizes.GetCount() == 0 || images[0].empty()) {
    return SendBareStatus(call, http::kNotFound);
  }
  const std::vector<uint8_t>& png = images[0];
  SendContent(call, ".png",
              std::string_view(reinterpret_cast<const char*>(png.data()),
                               std::min<size_t>(png.size(), sizes[0])));
}

void TUserPages::SendAgentText(TCall& call, bool uptime) {
  const TNameValue* id = call.Param("id");
  if (id == nullptr) return SendBareStatus(call, http::kNotFound);
  const uint32_t agentId = static_cast<uint32_t>(id->GetInt());
  if (call.restricted && !MayReadAgent(call.login, agentId)) {
    return SendBareStatus(call, http::kForbidden);
  }
  TString text;
  const bool got =
      uptime ? GetAgentUptimeString(agentId, text) : GetAgentStatusString(agentId, text);
  if (!got) return SendBareStatus(call, http::kNotFound);
  SendContent(call, "", text.View());
}

void TUserPages::SendOperatorStatus(TCall& call) {
  const TNameValue* id = call.Param("id");
  if (id == nullptr) return SendBareStatus(call, http::kNotFound);
  const uint32_t operatorId = static_cast<uint32_t>(id->GetInt());
  if (call.restricted && !MayReadOperator(call.login, operatorId)) {
    return SendBareStatus(call, http::kForbidden);
  }
  TString text;
  if (!GetOperatorStatusList(operatorId, text)) return SendBareStatus(call, http::kNotFound);
  SendContent(call, "", text.View());
}

void TUserPages::SendDirectoryList(TCall& call) {
  // The lists hold only what the caller may query: no further access test.
  TString text;
  if (!WriteExtractionDirectoryList(call.login, text)) {
    return SendBareStatus(call, http::kNotFound);
  }
  SendContent(call, "", text.View(), "text/html; charset=utf-8");
}

void TUserPages::SendContent(TCall& call, std::string_view extension, std::string_view data,
                             std::string_view contentType) {
  THttpRequest response;
  call.server.BuildFileHeaders(&response, http::kOk, extension, data.size(), true, false);
  if (!contentType.empty()) {
    response.AddHeader("Content-Type", std::string(contentType));
  } else if (extension.empty()) {
    // The type the readers of these texts have always been sent.
    response.AddHeader("Content-Type", "application/unknown");
  }
  call.server.SendHeaders(call.connection, response, !data.empty());
  if (!data.empty()) call.connection.Send(data);
}

void TUserPages::SendBareStatus(TCall& call, const char* statusLine) {
  // Never the frame's error page: the reader is a program.
  THttpRequest response;
  call.server.BuildFileHeaders(&response, statusLine, "", 0, true, false);
  call.server.SendHeaders(call.connection, response);
}

}  // namespace ov
