#include "web/pages/kit/PageDispatch.h"

#include "foundation/AsciiCase.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/kit/CommandPage.h"

namespace ov {

bool MatchesPageWord(const char* rowWord, TWordCase wordCase, std::string_view word) {
  return wordCase == TWordCase::kAnyCase ? EqualsIgnoreCase(word, rowWord) : word == rowWord;
}

bool IsCancelPosted(const THttpRequest& request) {
  return request.FindParamContaining("btnCancel", 0) != nullptr;
}

void FinishPageCall(TPageCall& call, const TPageRules& rules) {
  // A page that stopped without a word would leave the browser waiting on the open
  // connection.
  if (rules.badRequestWhenUnanswered && !call.unserved && !call.connection.HasResponded()) {
    call.server.SendStatus(call.connection, http::kBadRequest);
  }
}

bool CheckRowAccess(TPageCall& call, uint32_t rights) {
  return CheckPageAccess(call.server, call.connection, call.request, rights);
}

bool CheckRowMethod(TPageCall& call, TRowEffect effect) {
  if (effect == TRowEffect::kView || call.request.m_method != "GET") return true;
  if (effect == TRowEffect::kStore) {
    call.server.SendStatus(call.connection, http::kMethodNotAllowed);
    return false;
  }
  if (IsSameOriginRequest(call.request)) return true;
  ShowCommandConfirmPage(call.server, call.connection, call.request);
  return false;
}

void RedirectCallToLastUrl(TPageCall& call) {
  RedirectToLastUrl(call.server, call.connection, call.request);
}

}  // namespace ov
