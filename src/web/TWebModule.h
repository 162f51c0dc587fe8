// TWebModule: root of the five page modules (user, operator and group, object, settings,
// report). The routers hand each page request to the module that the first word of its URL
// names; the module picks the page by the command word and answers it itself through the
// server's send operations (a request it leaves unanswered gets 404). Modules are called from
// many connection threads at once.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;

class TWebModule {
 public:
  virtual ~TWebModule() = default;

  // A page request of this module: `moduleWord` is the URL's first word ("object",
  // "network", "index" ...), `commandWord` the second (empty for "index.xsi").
  virtual void Dispatch(THttpServer& server, std::string_view moduleWord,
                        THttpConnection& connection, THttpRequest& request,
                        std::string_view commandWord) = 0;
  // True for the pages that take uploads (bodies above THttpServer::kMaxFormBody); asked with
  // the URL's words before the body is read.
  virtual bool TakesUploads(std::string_view /*moduleWord*/,
                            std::string_view /*commandWord*/) const {
    return false;
  }
  // A quick-login page of the named operator, without a session (only the object module
  // serves these; others leave the request unanswered).
  virtual void DispatchQuickLogin(THttpServer& /*server*/, std::string_view /*moduleWord*/,
                                  THttpConnection& /*connection*/, THttpRequest& /*request*/,
                                  std::string_view /*commandWord*/,
                                  const TString& /*operatorName*/) {}
};

}  // namespace ov
