#include "web/pages/kit/CommandPage.h"

#include "web/WebPageHelpers.h"

namespace ov {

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
