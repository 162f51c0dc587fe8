#include "web/pages/kit/CommandPage.h"

#include "foundation/AsciiCase.h"
#include "foundation/TTemplateParams.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"

namespace ov {

bool IsSameOriginRequest(const THttpRequest& request) {
  const TNameValue* site = request.FindHeader("Sec-Fetch-Site");
  return site != nullptr && EqualsIgnoreCase(site->GetValue().View(), "same-origin");
}

void ShowCommandConfirmPage(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request) {
  TTemplateParams variables;
  // The path only: the parameters go as fields, so the POST carries them in its body.
  const std::string path = THttpServer::CanonicalPath(request.m_url);
  variables.AddValue("action", path);
  TTemplateVariable* fields = variables.AddLoop("lFields");
  for (int i = 0; i < request.m_params.GetPairCount(); ++i) {
    const TNameValue& pair = request.m_params.GetPair(i);
    TTemplateLoopRow* row = fields->AddRow();
    row->AddValue("name", pair.GetName().View());
    row->AddValue("value", pair.GetValue().View());
  }
  server.RenderPage(connection, request, variables, "confirm_command.xsi", nullptr, nullptr);
}

void AnswerCommand(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                   bool done, const TString& error, std::string_view fallbackUrl,
                   std::string_view doneUrl) {
  if (!done) {
    ShowMessagePage(server, connection, request, error.View(), fallbackUrl);
    return;
  }
  SendRedirect(server, connection, doneUrl);
}

}  // namespace ov
