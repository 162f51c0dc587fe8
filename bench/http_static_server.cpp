// A web server for the load benchmark: serves one file from memory with the static-file
// headers of the web server, on the port given, until SIGINT or SIGTERM. The connections one
// address may hold: the third argument (init.cfg's webserver_max_connections_per_address), or
// all of them (wrk's connections all come from one address).
// usage: ov_bench_http_server <port> <file> [connections per address]
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "web/THttpConnection.h"
#include "web/THttpRequestHandler.h"
#include "web/THttpServer.h"

namespace {

class TStaticFileHandler final : public ov::THttpRequestHandler {
 public:
  TStaticFileHandler(std::string name, std::string data)
      : m_name(std::move(name)), m_data(std::move(data)) {}

  void HandleGet(ov::THttpConnection& connection, ov::THttpRequest& request) override {
    if (request.m_url != m_name) return;  // the server answers 404
    ov::THttpServer& server = connection.GetServer();
    ov::THttpRequest response;
    server.BuildFileHeaders(&response, "HTTP/1.1 200 OK", ".html", m_data.size(), false, false);
    server.SendHeaders(connection, response, true);
    connection.Send(m_data);
  }
  void HandlePost(ov::THttpConnection&, ov::THttpRequest&) override {}

 private:
  const std::string m_name;
  const std::string m_data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <port> <file> [connections per address]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = argv[2];
  name = name.substr(name.rfind('/') + 1);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // every thread inherits the mask

  TStaticFileHandler handler(name, std::move(data));
  ov::THttpServer server;
  server.SetListenPort(static_cast<uint16_t>(std::strtoul(argv[1], nullptr, 10)));
  server.SetRequestHandler(&handler);
  server.SetMaxConnectionsPerAddress(argc == 4 ? std::strtoul(argv[3], nullptr, 10)
                                                : ov::THttpServer::kMaxConnections);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("listening on %u\n", server.GetPort());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
