// The helpers every page method shares for its answers: the message page (every error,
// refusal and notice) and the return address a page was given ("lasturl"). A return address
// taken from a request is only followed when it is a relative address of this server, so a
// crafted link cannot send an operator to another site.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "foundation/TNameValue.h"
#include "foundation/TString.h"
#include "foundation/TTemplateLoopRow.h"
#include "foundation/TTemplateVariable.h"

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;

// Where pages go when they have nowhere better.
inline constexpr const char* kHomePage = "index.xsi";
// The one refusal of every page whose right the session lacks.
inline constexpr const char* kNoAccessMessage =
    "You do not have sufficient access to view this page";

// True for a non-empty relative address of this server ("object.list.xsi?networkid=3",
// "/index.xsi"): printable ASCII without blanks or backslashes, no scheme, and not beginning
// with "//".
bool IsLocalUrl(std::string_view url);

// 0 when the request has a parameter "lasturl": `url` receives it when it is a local address,
// else "index.xsi". 1 without the parameter (`url` unchanged).
int GetLastUrl(const THttpRequest& request, TString& url);
// The request's "lasturl" when it is a local address; `fallbackUrl` when it is absent, empty
// or foreign (a redirect never leaves this server).
TString GetLocalLastUrl(const THttpRequest& request, std::string_view fallbackUrl);

// True when the request's session has at least one of `bits`; otherwise shows the message
// page with kNoAccessMessage (fallback "index.xsi") and answers false.
bool CheckPageAccess(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                     uint32_t bits);
// The parameter's leading digits; a request without it is answered 400 and false returned.
bool GetRequiredId(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                   const char* name, uint32_t& id);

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
// Copies every pair of a data operation's record (a TPropertyRecord or the pairs of a
// TNameValueList) into template variables of the same names: each value escaped once as it
// enters, except the pairs named in `markupNames`, which the record built as HTML on purpose
// (with what they embed escaped) and which enter as they are.
template <typename Record>
void AddRecordVariables(TTemplateLoopRow& variables, const Record& record,
                        std::initializer_list<std::string_view> markupNames = {}) {
  for (int i = 0; i < record.GetPairCount(); ++i) {
    const TNameValue& pair = record.GetPair(i);
    bool markup = false;
    for (std::string_view name : markupNames) markup = markup || pair.GetName().View() == name;
    if (markup) {
      variables.Add(TTemplateVariable::FromMarkup(pair.GetName().View(), pair.GetValue().View()));
    } else {
      variables.AddValue(pair.GetName().View(), pair.GetValue().View());
    }
  }
}

int ShowMessagePage(THttpServer& server, THttpConnection& connection, THttpRequest& request,
                    std::string_view message, std::string_view fallbackUrl);

}  // namespace ov
