// The routers behind the web server: the server hands every complete GET and POST request to
// the installed handler on the connection's own thread. A handler answers through the
// server's send operations; a request it leaves unanswered gets "404 Not Found".
// Implementations are called from many connection threads at once.
#pragma once

#include <cstddef>

namespace ov {

class THttpConnection;
class THttpRequest;

class THttpRequestHandler {
 public:
  virtual ~THttpRequestHandler() = default;
  virtual void HandleGet(THttpConnection& connection, THttpRequest& request) = 0;
  virtual void HandlePost(THttpConnection& connection, THttpRequest& request) = 0;
  // The largest body the request may carry, asked from its method and URL before the body is
  // read; 0 leaves the server's own limit (THttpServer::kMaxFormBody).
  virtual size_t GetBodyLimit(const THttpRequest& /*request*/) { return 0; }
};

}  // namespace ov
