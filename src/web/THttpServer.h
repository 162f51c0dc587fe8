// The built-in web server: a listening socket, one listen thread and one thread per client
// connection (at most kMaxConnections). Each connection thread reads requests, hands GET and
// POST requests to the installed request handler (the routers) and answers everything else
// itself, so every request gets a reply. One instance, owned by the central manager; Start
// and Stop are called from one thread, the send operations from the connection threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "web/THttpRequest.h"
#include "web/THttpThreadList.h"

namespace ov {

class THttpConnection;
class THttpFileStore;
class THttpRequestHandler;

class THttpServer {
 public:
  static constexpr uint16_t kDefaultPort = 8080;
  static constexpr size_t kMaxConnections = 256;
  static constexpr const char* kServerName = "TavrixHTTPD/1.1";

  THttpServer();
  // `clock` times the idle and send limits of connections and stamps the Date headers; it
  // must outlive the server.
  explicit THttpServer(const platform::Clock& clock, size_t maxConnections = kMaxConnections);
  ~THttpServer();  // stops the server
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Set before Start. The web root is handed to the file store when it loads.
  void SetWebRoot(std::string webRoot) { m_webRoot = std::move(webRoot); }
  const std::string& GetWebRoot() const { return m_webRoot; }
  // The value of "webserver_port" from init.cfg (empty when the key is absent).
  void SetPortSetting(std::string value) { m_portSetting = std::move(value); }
  // Not owned; may stay null (no Last-Modified then).
  void SetFileStore(THttpFileStore* store) { m_fileStore = store; }
  THttpFileStore* GetFileStore() const { return m_fileStore; }
  // Not owned; must outlive Stop. Without a handler every GET and POST is answered 404.
  void SetRequestHandler(THttpRequestHandler* handler) { m_handler.store(handler); }

  // Loads the file store, opens the listening socket on all IPv4 addresses and starts the
  // listen thread. Throws CQHException on failure. Does nothing while running.
  void Start();
  // Ends the listen thread and every connection thread (waking those that wait for their
  // client) and closes the socket. Returns once all of them have ended.
  void Stop();
  bool IsRunning() const { return m_listenSocket >= 0; }
  // The port the server listens on (useful after a port setting of "0").
  uint16_t GetPort() const { return m_port; }
  size_t GetConnectionCount() const { return m_threads.GetCount(); }

  // 8080 unless the setting is a non-empty run of decimal digits naming a port up to 65535.
  static uint16_t PortFromSetting(std::string_view value);

  // The routers' entry points; they forward to the installed request handler.
  void HandleGet(THttpConnection& connection, THttpRequest& request);
  void HandlePost(THttpConnection& connection, THttpRequest& request);

  // Fills `response`'s header list: status line, Date, Server, MIME-Version, Content-Type
  // (only for a non-empty extension), Last-Modified (unless omitted or without a store),
  // Cache-Control "no-cache" (when asked), Content-Length.
  void BuildFileHeaders(THttpRequest* response, std::string_view statusLine,
                        std::string_view extension, size_t contentLength, bool omitLastModified,
                        bool noCache) const;
  // Sends the header block; `bodyFollows` keeps it for the body's first segment. Always 0.
  int SendHeaders(THttpConnection& connection, const THttpRequest& response,
                  bool bodyFollows = false);
  // A reply that is only a status line and the file headers, with Content-Length 0.
  void SendStatus(THttpConnection& connection, std::string_view statusLine,
                  bool omitLastModified = false);
  // Sends a generated page, or a redirect when `redirect` is given. The body is gzip
  // compressed when `threshold` is not 0, the body is longer than it and the request
  // accepts gzip. `cookies` become one Set-Cookie header ("name=value; " each).
  void SendPage(THttpConnection& connection, std::string_view body, const TNameValueList* cookies,
                const std::string* redirect, uint32_t threshold);

  // MIME type of an extension with its dot, ignoring case; "text/html" for unknown ones.
  static std::string GetMimeType(std::string_view extension);
  // "%a, %d %b %Y %H:%M:%S GMT" in English, UTC.
  static std::string FormatHttpDate(std::chrono::system_clock::time_point time);
  // A gzip stream (deflate level 8, 2^14 window, incompressible data detected).
  static std::string GzipCompress(std::string_view body);

 private:
  void ListenLoop();
  void ServeConnection(THttpThreadList::TSlot& slot, int socket, std::string clientAddress);
  void Dispatch(THttpConnection& connection, THttpRequest& request);
  // Answers a request that cannot be read and ends the connection gracefully.
  void RefuseAndClose(THttpConnection& connection, std::string_view statusLine);
  bool WaitForWake(std::chrono::milliseconds timeout) const;

  const platform::Clock& m_clock;
  std::string m_webRoot = "c:\\WWW2";
  std::string m_portSetting;
  THttpFileStore* m_fileStore = nullptr;
  std::atomic<THttpRequestHandler*> m_handler{nullptr};

  int m_listenSocket = -1;
  int m_wakeFd = -1;  // eventfd, readable once Stop has begun
  uint16_t m_port = 0;
  std::unique_ptr<platform::Thread> m_listenThread;
  THttpThreadList m_threads;
};

}  // namespace ov
