// The built-in web server: a listening socket, one listen thread and one thread per client
// connection (at most kMaxConnections). Each connection thread reads requests, hands GET and
// POST requests to the installed request handler (THttpRouter: sessions, login, dispatch to
// the page modules) and answers everything else itself, so every request gets a reply. The
// server keeps the transport, the static files, page rendering and the replies (headers,
// gzip). One instance, owned by whoever wires it (TAppWebServer); Start and Stop are called
// from one thread, the send operations from the connection threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Clock.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "platform/Thread.h"
#include "platform/WakeEvent.h"
#include "web/HostNameCheck.h"
#include "web/HttpStatus.h"
#include "web/THttpRequest.h"
#include "web/THttpRequestContext.h"
#include "web/THttpSession.h"
#include "web/THttpThreadList.h"
#include "web/TPageRenderer.h"

namespace ov {

class THttpConnection;
class THttpFileStore;
class THttpRequestHandler;
class THttpRouter;
class THttpServerHost;
class TNodeStateList;
class TTemplateParams;
class TWebFileStore;

class THttpServer {
 public:
  static constexpr size_t kMaxConnections = 256;
  static constexpr const char* kServerName = "TavrixHTTPD/1.1";
  // Connections one client address may hold at once (init.cfg's
  // webserver_max_connections_per_address), so one client cannot take every connection.
  // Further connections of the address wait, unread, until one of its connections ends (at
  // most kMaxWaitingPerAddress of an address and kMaxWaiting in all; beyond, they are closed
  // at accept). A connection of an address that others wait for gives its place up once it
  // has been idle for kYieldAfter.
  static constexpr size_t kMaxConnectionsPerAddress = 16;
  static constexpr size_t kMaxWaitingPerAddress = 64;
  static constexpr size_t kMaxWaiting = 256;
  static constexpr std::chrono::milliseconds kYieldAfter{100};
  // Bodies: the login form is small; larger bodies only for pages that take uploads.
  static constexpr size_t kMaxLoginBody = 4 * 1024;
  static constexpr size_t kMaxFormBody = 64 * 1024;
  // Form fields one request may carry (query or body).
  static constexpr size_t kMaxFormFields = 1000;
  // A rendered page is held back until it outgrows this buffer, then sent to an HTTP/1.1
  // client in chunks of about this size while it renders on (see RenderTemplate). A session
  // that compresses above a larger threshold holds up to that threshold, at most
  // kMaxPageBuffer, so the choice to compress is made on what the page is known to reach.
  static constexpr size_t kPageBuffer = 64 * 1024;
  static constexpr size_t kMaxPageBuffer = 1024 * 1024;

  THttpServer();
  // `clock` times the idle and send limits of connections and stamps the Date headers;
  // `renderer` makes every rendered page (see RenderPage). Both must outlive the server.
  explicit THttpServer(const platform::Clock& clock, size_t maxConnections = kMaxConnections,
                       TPageRenderer& renderer = TPageRenderer::Standard());
  ~THttpServer();  // stops the server
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Set before Start. The web root is handed to the file store when it loads.
  void SetWebRoot(std::string webRoot) { m_webRoot = std::move(webRoot); }
  const std::string& GetWebRoot() const { return m_webRoot; }
  // The port to listen on (0: one the system picks).
  void SetListenPort(uint16_t port) { m_listenPort = port; }
  // Not owned; may stay null (no Last-Modified then).
  void SetFileStore(THttpFileStore* store) { m_fileStore = store; }
  THttpFileStore* GetFileStore() const { return m_fileStore; }
  // Set before Start: connections one client address may hold (init.cfg's setting; a load
  // run from one address raises it).
  void SetMaxConnectionsPerAddress(size_t count) { m_maxPerAddress = count; }
  // Not owned; must outlive Stop. The handler takes every GET and POST (the router, or a
  // test's own handler of the connection handling).
  void SetRequestHandler(THttpRequestHandler* handler) { m_handler.store(handler); }

  // Loads the file store, opens the listening socket on all IPv4 addresses and starts the
  // listen thread. Throws CQHException on failure (a failing socket call's text names the
  // address, the port and the system's reason). Does nothing while running.
  void Start();
  // Ends the listen thread and every connection thread (waking those that wait for their
  // client) and closes the socket. Returns once all of them have ended.
  void Stop();
  bool IsRunning() const { return m_listener.IsOpen(); }
  // The port the server listens on (useful after a listen port of 0).
  uint16_t GetPort() const { return m_port; }
  size_t GetConnectionCount() const { return m_threads.GetCount(); }
  // Connections accepted over their address's share that wait for a place.
  size_t GetWaitingCount() const;

  // The request's connection thread hands every GET and POST to the installed request
  // handler (the router); a request it leaves unanswered gets 404.
  void HandleGet(THttpConnection& connection, THttpRequest& request);
  void HandlePost(THttpConnection& connection, THttpRequest& request);

  // ---- Pages: the request's context, rendering and files ----
  // The language folder of the web file store the server serves.
  static constexpr const char* kLanguage = "ENG";
  static constexpr const char* kLoginPage = "login.htm";
  // The page of the frame that stands for a 404 or 400 (see SendStatus).
  static constexpr const char* kErrorPage = "page_error.xsi";

  // Set before Start; not owned and must outlive Stop. Without a host no message is logged,
  // no client filter applies, no refresh delay and no rights flags are given.
  void SetHost(THttpServerHost* host) { m_host = host; }
  THttpServerHost* GetHost() const { return m_host; }
  // Installs the router as the request handler; it also fills the context of a request that
  // reaches a page without it (a test calling a page directly). Not owned; must outlive Stop.
  void SetRouter(THttpRouter* router);
  THttpRouter* GetRouter() const { return m_router.load(); }
  // The web file store: templates, pictures and documents, and the THttpFileStore of Start.
  void SetWebFileStore(TWebFileStore* store);
  TWebFileStore* GetWebFileStore() const { return m_webStore; }
  const platform::Clock& GetClock() const { return m_clock; }
  // True once Stop has begun (a wait of a connection thread ends early then).
  bool IsStopping() const { return m_stop.IsSet(); }

  // Set before Start: further names the server answers to besides IP literals, "localhost"
  // and this machine's names (THostNameCheck: init.cfg's webserver_hostnames).
  void AddHostNames(std::string_view commaList) { m_hostNames.AddNames(commaList); }
  // False when the request's Host header names another host (see THostNameCheck).
  bool IsHostNameAllowed(const THttpRequest& request) const;
  // The client filter over the host's IP filter setting (see ClientFilter.h).
  bool IsClientAllowed(std::string_view address);
  // True when the store has a file for the path (no operator's area).
  bool WebFileExists(std::string_view path);
  void SearchDocumentation(std::string_view text, bool anyWord, bool wholeWords,
                           TPtrArray<TString>* names, TPtrArray<TString>* titles,
                           TPtrArray<TString>* snippets);
  // Hands the page to the renderer given at construction (the standard one calls
  // RenderTemplate).
  void RenderPage(THttpConnection& connection, THttpRequest& request, TTemplateParams& variables,
                  std::string_view templateName, const TNameValueList* cookies,
                  const std::string* redirect);
  // Adds the common variables (history bar, operator, rights flags, setup guide, refresh
  // delay) behind the page's own, renders the template from the store and sends it through
  // SendPage with the session's compression threshold. A template the store does not hold
  // is answered 404. A page that outgrows the page buffer goes out as it renders, in chunks
  // (HTTP/1.1 clients; redirects and HTTP/1.0 clients get it whole): its status and headers
  // are fixed by then, and a render that fails after that ends the connection without the
  // last chunk, so the client sees the page cut off rather than complete.
  void RenderTemplate(THttpConnection& connection, THttpRequest& request,
                      TTemplateParams& variables, std::string_view templateName,
                      const TNameValueList* cookies, const std::string* redirect);
  // Sends the browser to the login page (a redirect to "login.htm").
  void RedirectToLogin(THttpConnection& connection);
  // A file of the store (of the operator's user area `userArea` where the URL names one);
  // templates are never sent as stored.
  void SendStaticFile(THttpConnection& connection, THttpRequest& request,
                      const TString& userArea);
  // The path of a URL as the file store reads it: the query cut off, "%hh" decoded.
  static std::string CanonicalPath(std::string_view url);

  // The request's context, filled by the router (or here, on first use, through it); an
  // empty one without a router.
  const THttpRequestContext& GetRequestContext(const THttpRequest& request);
  // What the pages read of it: the request's session with a reference, its rights mask (0
  // without a login check or a session), its operator's name (false without a session) and
  // its node-state set 1, 2 or 3 (made on first use; null otherwise).
  TRefPtr<THttpSession> FindSession(const THttpRequest& request) {
    return GetRequestContext(request).GetSession();
  }
  uint32_t GetSessionAccess(const THttpRequest& request) {
    return GetRequestContext(request).GetRights();
  }
  // True when the request's session has at least one of the bits.
  bool HasAccess(const THttpRequest& request, uint32_t bits) {
    return (GetSessionAccess(request) & bits) != 0;
  }
  bool GetSessionUser(const THttpRequest& request, TString& operatorName);
  TRefPtr<TNodeStateList> GetSessionNodeStates(const THttpRequest& request, int kind);
  TRefPtr<TNodeStateList> GetSessionTypeTreeStates(const THttpRequest& request) {
    return GetSessionNodeStates(request, 1);
  }
  // The rights of a named operator through the router's login check; 0 without one or such
  // operator.
  uint32_t GetOperatorAccess(const TString& operatorName);

  // Fills `response`'s header list: status line, Date, Server, MIME-Version, Content-Type
  // (only for a non-empty extension), Last-Modified (unless omitted or without a store),
  // Cache-Control "no-cache" (when asked), Content-Length.
  void BuildFileHeaders(THttpRequest* response, std::string_view statusLine,
                        std::string_view extension, size_t contentLength, bool omitLastModified,
                        bool noCache) const;
  // Headers of every response: no other site may frame a page (clickjacking of the command
  // links), a file is never read as another type than it is sent as, and no address of this
  // server (ids, return addresses) reaches another site in a Referer.
  static constexpr const char* kSecurityHeaders =
      "X-Frame-Options: DENY\r\n"
      "Content-Security-Policy: frame-ancestors 'none'\r\n"
      "X-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: same-origin\r\n";
  // The response's header block as sent: its headers, then kSecurityHeaders.
  static std::string FormatResponseHeaders(const THttpRequest& response);
  // Sends the header block; `bodyFollows` keeps it for the body's first segment. Always 0.
  int SendHeaders(THttpConnection& connection, const THttpRequest& response,
                  bool bodyFollows = false);
  // A reply that is only a status line and the file headers, with Content-Length 0. A 404 or
  // 400 for a page of a logged-in operator is a page of the frame instead (with the same
  // status): it says what went wrong and leads back, so the operator is never left on a
  // bare error.
  void SendStatus(THttpConnection& connection, std::string_view statusLine,
                  bool omitLastModified = false);
  // A short HTML page of its own with a status other than 200 (no cookies, never cached).
  void SendStatusPage(THttpConnection& connection, std::string_view statusLine,
                      std::string_view body);
  // Sends a generated page (with `statusLine`), or a redirect when `redirect` is given. The
  // body is gzip compressed when `threshold` is not 0, the body is longer than it and the
  // request accepts gzip. `cookies` become one Set-Cookie header: "name=value" items joined by "; ",
  // a pair without a value written as its name alone (an attribute such as "HttpOnly").
  void SendPage(THttpConnection& connection, std::string_view body, const TNameValueList* cookies,
                const std::string* redirect, uint32_t threshold,
                std::string_view statusLine = http::kOk);

  // MIME type of an extension with its dot, ignoring case; "text/html" for unknown ones.
  static std::string GetMimeType(std::string_view extension);
  // "%a, %d %b %Y %H:%M:%S GMT" in English, UTC.
  static std::string FormatHttpDate(std::chrono::system_clock::time_point time);
  // A gzip stream (deflate level 8, 2^14 window, incompressible data detected).
  static std::string GzipCompress(std::string_view body);

 private:
  class TPageStream;

  // The headers of a generated page before its length: status line, Date, Cache-Control,
  // Server, MIME-Version, Content-Type, Connection.
  void AddPageHeaders(THttpRequest& response, std::string_view statusLine) const;
  // `cookies` as one Set-Cookie header (see SendPage); nothing without them.
  static void AddCookieHeader(THttpRequest& response, const TNameValueList* cookies);
  void ListenLoop();
  void ServeConnection(THttpThreadList::TSlot& slot, std::string clientAddress);
  void Dispatch(THttpConnection& connection, THttpRequest& request);
  // RenderTemplate with the status line of the sent page.
  void RenderTemplateAs(THttpConnection& connection, THttpRequest& request,
                        TTemplateParams& variables, std::string_view templateName,
                        const TNameValueList* cookies, const std::string* redirect,
                        std::string_view statusLine);
  // The error page of SendStatus (kErrorPage): true when it was sent.
  bool SendFramedStatus(THttpConnection& connection, std::string_view statusLine);
  // Answers a request that cannot be read and ends the connection gracefully.
  void RefuseAndClose(THttpConnection& connection, std::string_view statusLine);
  bool WaitForWake(std::chrono::milliseconds timeout) const;

  void Log(const TString& text, int32_t operatorGroupId = 0);
  // The largest body the request may carry, from its method and URL (before it is read).
  size_t GetBodyLimit(const THttpRequest& request);
  // Counts a new connection of the address; false when it holds its share already.
  bool AddAddressConnection(const std::string& address);
  // Uncounts it, and wakes the listen thread when a connection of the address waits.
  void RemoveAddressConnection(const std::string& address);
  // Starts the connection's thread (the address counted); false when the thread list refused
  // it (the client was told the server is busy).
  bool StartConnection(platform::TcpStream& stream, const std::string& address);
  // Listen thread: keeps a connection over its address's share waiting; false when the
  // waiting room is full.
  bool ParkConnection(platform::TcpStream& stream, const std::string& address);
  // Listen thread: starts the waiting connections whose address has a place again.
  void StartWaiting();
  // Connection threads: waits for the client's next bytes (or the idle limit, or the stop);
  // false when the connection should give its place up: idle for kYieldAfter while another
  // connection of its address waits.
  bool AwaitClient(THttpConnection& connection);
  bool HasWaiting(const std::string& address);

  const platform::Clock& m_clock;
  TPageRenderer& m_renderer;
  std::string m_webRoot = "c:\\WWW2";
  uint16_t m_listenPort = 0;
  THttpFileStore* m_fileStore = nullptr;
  std::atomic<THttpRequestHandler*> m_handler{nullptr};

  platform::TcpListener m_listener;
  platform::WakeEvent m_stop;  // set once Stop has begun; every wait of the server watches it
  uint16_t m_port = 0;
  std::unique_ptr<platform::Thread> m_listenThread;
  THttpThreadList m_threads;

  THttpServerHost* m_host = nullptr;
  std::atomic<THttpRouter*> m_router{nullptr};
  TWebFileStore* m_webStore = nullptr;
  size_t m_maxPerAddress = kMaxConnectionsPerAddress;
  THostNameCheck m_hostNames;
  mutable std::mutex m_addressMutex;
  std::unordered_map<std::string, size_t> m_addressConnections;  // guarded by m_addressMutex
  // The waiting connections in the order they came (the listen thread's own) and their count
  // per address (guarded by m_addressMutex; read by the connection threads).
  struct TWaiting {
    platform::TcpStream stream;
    std::string address;
  };
  std::deque<TWaiting> m_waiting;
  std::unordered_map<std::string, size_t> m_waitingCount;
  // Set when a place frees up for a waiting connection.
  platform::WakeEvent m_placeFreed;
};

}  // namespace ov
