// The shape most command pages end in: a data operation on the ids the page read from the
// request, then a redirect to where the change shows, or the message page with the
// operation's error. Stateless; any connection thread may call it.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;

// A redirect to `doneUrl` when `done`; otherwise the message page with `error` and
// `fallbackUrl` (see ShowMessagePage).
// REQUIRES: `doneUrl` is a local address or a fixed text of this server.
void AnswerCommand(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                   bool done, const TString& error, std::string_view fallbackUrl,
                   std::string_view doneUrl);

// True when the browser says a page of this server made the request (Sec-Fetch-Site
// "same-origin"): a click inside the interface, not a link opened from outside it.
bool IsSameOriginRequest(const THttpRequest& request);
// The page in the frame that asks before a command link opened from outside the interface
// acts: its button posts the request's path with every parameter as a form field.
void ShowCommandConfirmPage(THttpServer& server, THttpConnection& connection,
                            THttpRequest& request);

// Runs `operation(error)`, a data operation that answers true on success and fills `error`
// otherwise, and answers as AnswerCommand does.
template <typename Operation>
void RunCommand(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                std::string_view fallbackUrl, std::string_view doneUrl, Operation&& operation) {
  TString error;
  const bool done = operation(error);
  AnswerCommand(server, connection, request, done, error, fallbackUrl, doneUrl);
}

}  // namespace ov
