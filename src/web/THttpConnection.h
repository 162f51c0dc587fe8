// The context of one client connection, handed to the routers, page methods and send
// operations: the owning server, the client's address and the socket. Owned by the
// connection's thread and used only on it; the requests of a connection are served one after
// the other with the same context.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Clock.h"
#include "platform/TcpStream.h"
#include "platform/WaitSet.h"
#include "platform/WakeEvent.h"

namespace ov {

class THttpRequest;
class THttpServer;

class THttpConnection {
 public:
  // Longest wait for the peer to take data (a send) or to send data (a receive).
  static constexpr std::chrono::milliseconds kIoLimit{10000};
  // Longest time one whole response may take to send, however slowly the peer reads.
  static constexpr std::chrono::milliseconds kResponseLimit{30000};

  // `stop` is set once the server stops; every wait watches it.
  THttpConnection(THttpServer& server, platform::TcpStream& stream, std::string clientAddress,
                  const platform::Clock& clock, const platform::WakeEvent& stop);
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  THttpServer& GetServer() const { return m_server; }
  // The peer's IPv4 address as dotted decimal text; empty when it could not be read.
  const std::string& GetClientAddress() const { return m_clientAddress; }
  // When bytes last went either way (the idle limit counts from it).
  std::chrono::steady_clock::time_point GetLastActivity() const { return m_lastActivity; }
  platform::TcpStream& GetStream() const { return m_stream; }

  // Sends every byte or fails (peer gone, no progress for kIoLimit, the response not sent
  // within kResponseLimit of its first send, server stopping); never
  // raises SIGPIPE. `more` holds the bytes back briefly so that headers and body leave in
  // one segment. After a failure the connection is broken and every later send fails.
  bool Send(std::string_view data, bool more = false);

  // Appends at most 8192 received bytes. False when the peer closed, an error occurred,
  // nothing arrived for kIoLimit, or the server is stopping.
  bool Receive(std::string* pending);

  // What the current request allows and whether it has been answered; starts the response.
  // The request is kept until EndRequest, so that a bare status can become a page of the
  // frame for it (THttpServer::SendStatus).
  void BeginRequest(THttpRequest& request);
  void EndRequest() { m_request = nullptr; }
  // The request being answered; null outside BeginRequest/EndRequest (a page a test calls
  // directly).
  THttpRequest* GetRequest() const { return m_request; }
  // Forgets the request for the rest of its answer: what follows is sent as it is.
  THttpRequest* TakeRequest() { return std::exchange(m_request, nullptr); }
  // The next send begins a new response, with a kResponseLimit of its own.
  void StartResponse() { m_responseStarted = false; }
  bool AcceptsGzip() const { return m_acceptsGzip; }
  bool HasResponded() const { return m_responded; }
  void MarkResponded() { m_responded = true; }
  bool IsBroken() const { return m_broken; }

 private:
  // Waits until the socket is ready or `deadline` passes on the clock; false also when the
  // server stops.
  bool WaitFor(platform::Socket::Ready ready, std::chrono::steady_clock::time_point deadline);

  THttpServer& m_server;
  platform::TcpStream& m_stream;
  const std::string m_clientAddress;
  const platform::Clock& m_clock;
  platform::WaitSet m_waits;  // the stream, then the stop event
  std::chrono::steady_clock::time_point m_lastActivity;
  std::chrono::steady_clock::time_point m_responseDeadline;
  bool m_responseStarted = false;
  bool m_acceptsGzip = false;
  bool m_responded = false;
  bool m_broken = false;
  THttpRequest* m_request = nullptr;
};

}  // namespace ov
