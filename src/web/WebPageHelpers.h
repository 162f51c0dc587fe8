// The helpers every page method shares for its answers: the message page (every error,
// refusal and notice) and the return address a page was given ("lasturl"). A return address
// taken from a request is only followed when it is a relative address of this server, so a
// crafted link cannot send an operator to another site.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;

// Where pages go when they have nowhere better.
inline constexpr const char* kHomePage = "index.xsi";

// True for a non-empty relative address of this server ("object.list.xsi?networkid=3",
// "/index.xsi"): printable ASCII without blanks or backslashes, no scheme, and not beginning
// with "//".
bool IsLocalUrl(std::string_view url);

// 0 when the request has a parameter "lasturl": `url` receives it when it is a local address,
// else "index.xsi". 1 without the parameter (`url` unchanged).
int GetLastUrl(const THttpRequest& request, TString& url);

// Sends a redirect ("HTTP/1.1 302 Moved", empty body) to `location`.
// REQUIRES: `location` is a local address or a fixed text of this server (no CR or LF).
void SendRedirect(THttpServer& server, THttpConnection& connection, std::string_view location);

// Redirects to the request's "lasturl" when it is a local address; to `fallbackUrl` when the
// parameter is missing or empty (an empty Location would reload the same URL); to "index.xsi"
// for any other value.
void RedirectToLastUrl(THttpServer& server, THttpConnection& connection,
                       const THttpRequest& request, std::string_view fallbackUrl = kHomePage);

// Renders "message_ok.xsi" with "message" and "lasturl": the request's lasturl when it has
// one (an empty one stays empty, a foreign one becomes "index.xsi"), else `fallbackUrl`. Both
// values enter the page unescaped and are escaped there, once. Returns 0.
int ShowMessagePage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    std::string_view message, std::string_view fallbackUrl);

}  // namespace ov
