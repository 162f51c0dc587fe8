// The page bodies of the module's base for the pages it does not serve yet: each answers
// 404, and a store or delete page reports that it has answered (true, AgentStorePage 1), so
// the dispatcher adds no redirect. The form checks accept: the store page decides.
#include "web/HttpStatus.h"
#include "web/THttpServer.h"
#include "web/pages/objects/TObjectPages.h"

namespace ov {

namespace {

void NotFound(THttpServer& server, THttpConnection& connection) {
  server.SendStatus(connection, http::kNotFound);
}

}  // namespace

void TObjectPages::ObjectCancelAutoscan(THttpServer& server, THttpConnection& connection,
                                        THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::ObjectAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                       THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::ObjectAutoscanStart(THttpServer& server, THttpConnection& connection,
                                       THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::ObjectAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                        THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::ObjectAgents(THttpServer& server, THttpConnection& connection, THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::AgentAutoscanFirst(THttpServer& server, THttpConnection& connection,
                                      THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::AgentAutoscanStart(THttpServer& server, THttpConnection& connection,
                                      THttpRequest&) {
  NotFound(server, connection);
}

void TObjectPages::AgentAutoscanStatus(THttpServer& server, THttpConnection& connection,
                                       THttpRequest&) {
  NotFound(server, connection);
}


}  // namespace ov
