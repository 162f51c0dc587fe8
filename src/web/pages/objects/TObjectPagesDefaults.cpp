// The one command word the dispatcher accepts with no page behind it: object.agents answers
// 404, as a page that does not exist.
#include "web/HttpStatus.h"
#include "web/THttpServer.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

void NotFound(THttpServer& server, THttpConnection& connection) {
  server.SendStatus(connection, http::kNotFound);
}

}  // namespace

void TObjectPages::ObjectAgents(THttpServer& server, THttpConnection& connection, THttpRequest&) {
  NotFound(server, connection);
}

}  // namespace ov
