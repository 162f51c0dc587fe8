#include "web/WebPageHelpers.h"

#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "foundation/TTemplateParams.h"

namespace ov {

bool IsLocalUrl(std::string_view url) {
  if (url.empty()) return false;
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\') return false;
  }
  if (url.size() >= 2 && url[0] == '/' && url[1] == '/') return false;
  // A ':' before the path, query or fragment starts makes it an absolute address
  // ("http:", "javascript:").
  const size_t end = url.find_first_of("/?#");
  return url.substr(0, end).find(':') == std::string_view::npos;
}

int GetLastUrl(const THttpRequest& request, TString& url) {
  const TNameValue* pair = request.FindParam("lasturl", 0);
  if (pair == nullptr) return 1;
  url = IsLocalUrl(pair->GetValue().Str()) ? pair->GetValue() : TString(kHomePage);
  return 0;
}

void SendRedirect(THttpServer& server, THttpConnection& connection, std::string_view location) {
  const std::string target(location);
  server.SendPage(connection, "", nullptr, &target, 0);
}

void RedirectToLastUrl(THttpServer& server, THttpConnection& connection,
                       const THttpRequest& request, std::string_view fallbackUrl) {
  const TNameValue* pair = request.FindParam("lasturl", 0);
  if (pair == nullptr || pair->GetValue().IsEmpty()) {
    return SendRedirect(server, connection, fallbackUrl);
  }
  TString url;
  GetLastUrl(request, url);
  SendRedirect(server, connection, url.View());
}

TString GetLocalLastUrl(const THttpRequest& request, std::string_view fallbackUrl) {
  const TNameValue* pair = request.FindParam("lasturl", 0);
  if (pair != nullptr && IsLocalUrl(pair->GetValue().Str())) return pair->GetValue();
  return TString(fallbackUrl);
}

bool CheckPageAccess(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     uint32_t bits) {
  if ((server.GetSessionAccess(request) & bits) != 0) return true;
  ShowMessagePage(server, connection, request, kNoAccessMessage, kHomePage);
  return false;
}

bool GetRequiredId(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                   const char* name, uint32_t& id) {
  const TNameValue* pair = request.FindParam(name, 0);
  if (pair == nullptr) {
    server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  id = static_cast<uint32_t>(pair->GetInt());
  return true;
}

int ShowMessagePage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    std::string_view message, std::string_view fallbackUrl) {
  TTemplateParams variables;
  TString lastUrl(fallbackUrl);
  if (const TNameValue* pair = request.FindParam("lasturl", 0)) {
    const std::string& value = pair->GetValue().Str();
    lastUrl = value.empty() || IsLocalUrl(value) ? pair->GetValue() : TString(kHomePage);
  }
  variables.AddValue("lasturl", lastUrl.Str());
  variables.AddValue("message", message);
  server.RenderPage(connection, request, variables, "message_ok.xsi", nullptr, nullptr);
  return 0;
}

}  // namespace ov
