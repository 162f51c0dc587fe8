// The context of one client connection, handed to the routers, page methods and send
// operations: the owning server, the client's address and the socket. Owned by the
// connection's thread and used only on it; the requests of a connection are served one after
// the other with the same context.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace ov {

class THttpRequest;
class THttpServer;

class THttpConnection {
 public:
  // Longest wait for the peer to take data (a send) or to send data (a receive).
  static constexpr std::chrono::milliseconds kIoLimit{10000};

  // `wakeFd` is readable once the server stops; every wait watches it.
  THttpConnection(THttpServer& server, int socket, std::string clientAddress,
                  const platform::Clock& clock, int wakeFd);
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  THttpServer& GetServer() const { return m_server; }
  // The peer's IPv4 address as dotted decimal text; empty when it could not be read.
  const std::string& GetClientAddress() const { return m_clientAddress; }
  int GetSocket() const { return m_socket; }

  // Sends every byte or fails (peer gone, no progress for kIoLimit, server stopping); never
  // raises SIGPIPE. `more` holds the bytes back briefly so that headers and body leave in
  // one segment. After a failure the connection is broken and every later send fails.
  bool Send(std::string_view data, bool more = false);

  // Appends at most 8192 received bytes. False when the peer closed, an error occurred,
  // nothing arrived for kIoLimit, or the server is stopping.
  bool Receive(std::string* pending);

  // What the current request allows and whether it has been answered.
  void BeginRequest(const THttpRequest& request);
  bool AcceptsGzip() const { return m_acceptsGzip; }
  bool HasResponded() const { return m_responded; }
  void MarkResponded() { m_responded = true; }
  bool IsBroken() const { return m_broken; }

 private:
  // Waits until the socket is ready for `events` or `deadline` passes on the clock.
  bool WaitFor(short events, std::chrono::steady_clock::time_point deadline);

  THttpServer& m_server;
  const int m_socket;
  const std::string m_clientAddress;
  const platform::Clock& m_clock;
  const int m_wakeFd;
  std::chrono::steady_clock::time_point m_lastActivity;
  bool m_acceptsGzip = false;
  bool m_responded = false;
  bool m_broken = false;
};

}  // namespace ov
