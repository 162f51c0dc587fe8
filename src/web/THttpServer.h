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
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/TcpListener.h"
#include "platform/Thread.h"
#include "platform/WakeEvent.h"
#include "web/THttpRequest.h"
#include "web/THttpSession.h"
#include "web/THttpThreadList.h"
#include "web/TLoginThrottle.h"
#include "web/TPageRenderer.h"

namespace ov {

class THttpConnection;
class THttpFileStore;
class THttpRequestHandler;
class THttpServerHost;
class TNodeStateList;
class TOperatorLoginCheck;
class TTemplateParams;
class TWebFileStore;
class TWebModule;

class THttpServer {
 public:
  static constexpr size_t kMaxConnections = 256;
  static constexpr const char* kServerName = "TavrixHTTPD/1.1";
  // Connections one client address may hold at once; more are closed at accept, so one
  // client cannot take every connection.
  static constexpr size_t kMaxConnectionsPerAddress = 16;
  // Bodies: the login form is small; larger bodies only for pages that take uploads.
  static constexpr size_t kMaxLoginBody = 4 * 1024;
  static constexpr size_t kMaxFormBody = 64 * 1024;
  // Form fields one request may carry (query or body).
  static constexpr size_t kMaxFormFields = 1000;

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
  // Set before Start: connections one client address may hold (a load run from one
  // address raises it).
  void SetMaxConnectionsPerAddress(size_t count) { m_maxPerAddress = count; }
  // Not owned; must outlive Stop. An installed handler takes every GET and POST in place of
  // the built-in routers (tests of the connection handling use it).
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

  // The routers: the client filter, then the page module that the URL's first word names,
  // the session operations, the login page or a static file. Every page but the login page,
  // the static files, the quick login and the session operations needs a session; without
  // one the browser is sent to the login page.
  void HandleGet(THttpConnection& connection, THttpRequest& request);
  void HandlePost(THttpConnection& connection, THttpRequest& request);

  // ---- Sessions, routing and page rendering ----
  // The language folder of the web file store the server serves.
  static constexpr const char* kLanguage = "ENG";
  // Rights bits the server itself tests.
  static constexpr uint32_t kRightQuickLogin = 0x100;

  // Set before Start; none is owned and each must outlive Stop. Without a host no message is
  // logged, the login text and filter are empty and no refresh delay is given; without a
  // login check nobody logs in.
  void SetHost(THttpServerHost* host) { m_host = host; }
  void SetLoginCheck(TOperatorLoginCheck* check) { m_loginCheck = check; }
  // The web file store: templates, pictures and documents, and the THttpFileStore of Start.
  void SetWebFileStore(TWebFileStore* store);
  TWebFileStore* GetWebFileStore() const { return m_webStore; }
  // The five page modules; any may be null while its subsystem is not built (its pages then
  // answer 404). May be set while the server runs.
  void SetPageModules(TWebModule* user, TWebModule* op, TWebModule* object, TWebModule* settings,
                      TWebModule* report);

  // The client filter over the host's IP filter setting (see ClientFilter.h).
  bool IsClientAllowed(std::string_view address);
  // "doc_frame.xsi" with DOC_PAGE = "/doc/" + the parameter "docpage" (a base name only).
  void ShowDocPage(THttpConnection& connection, THttpRequest& request);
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
  // is answered 404.
  void RenderTemplate(THttpConnection& connection, THttpRequest& request,
                      TTemplateParams& variables, std::string_view templateName,
                      const TNameValueList* cookies, const std::string* redirect);
  // Sends the browser to the login page (a redirect to "login.htm").
  void RedirectToLogin(THttpConnection& connection);

  // The id the request presents in its cookie "sessionid"; empty without one, and for a
  // request that the browser says comes from another site (Sec-Fetch-Site "cross-site" or
  // "same-site"), so another page can never act with an operator's session.
  static TString GetRequestSessionId(const THttpRequest& request);
  // 24 characters drawn uniformly from A-Z, a-z, 0-9 with the system's random generator.
  static TString MakeSessionId();

  // The request's session with a reference, refreshing its last access; a session idle for
  // too long is ended here ("Operator %s session timeout") and null returned.
  TRefPtr<THttpSession> FindSession(const THttpRequest& request);
  // The first session of the operator, with a reference, or null.
  TRefPtr<THttpSession> FindSessionByUser(const TString& operatorName);
  // True when the operator's session is still valid on the server's clock (idle no longer
  // than THttpSession::kIdleMinutes); the session is left in place either way.
  bool HasLiveSession(const TString& operatorName);
  void RemoveSession(THttpSession* session);
  // The rights mask of the request's session; 0 without a login check or a session.
  uint32_t GetSessionAccess(const THttpRequest& request);
  // True when the request's session has at least one of the bits.
  bool HasAccess(const THttpRequest& request, uint32_t bits);
  bool GetSessionUser(const THttpRequest& request, TString& operatorName);
  // Node-state set 1, 2 or 3 of the request's session (made on first use); null otherwise.
  TRefPtr<TNodeStateList> GetSessionNodeStates(const THttpRequest& request, int kind);
  TRefPtr<TNodeStateList> GetSessionTypeTreeStates(const THttpRequest& request) {
    return GetSessionNodeStates(request, 1);
  }
  // The rights of a named operator through the login check; 0 without one or such operator.
  uint32_t GetOperatorAccess(const TString& operatorName);
  // After an operator's settings were stored: `copyMask` bit 0 copies the rights, bit 1 the
  // show-tips flag; the other flags and the threshold are always copied.
  void UpdateOperatorSessions(const TString& operatorName, uint32_t rights, bool showTips,
                              bool simpleInterface, bool showSetupGuide, uint32_t compressionKb,
                              uint32_t copyMask);
  // Leaves a page for the operator's session (replacing one waiting); nothing without one.
  void AddUserPage(const TString& message, const TString& url, const TString& operatorName,
                   const TString* furtherText);
  // Ends every session (the server stops).
  void ClearSessions();
  int GetSessionCount();

  // The session operations the routers call: the login form's POST, "logout.xsi" and the
  // quick login "autologin.xsi?user=..&key=..&page=..".
  void Login(THttpConnection& connection, THttpRequest& request);
  void Logout(THttpConnection& connection, THttpRequest& request);
  void AutoLogin(THttpConnection& connection, THttpRequest& request);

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
  // accepts gzip. `cookies` become one Set-Cookie header: "name=value" items joined by "; ",
  // a pair without a value written as its name alone (an attribute such as "HttpOnly").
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
  void ServeConnection(THttpThreadList::TSlot& slot, std::string clientAddress);
  void Dispatch(THttpConnection& connection, THttpRequest& request);
  // Answers a request that cannot be read and ends the connection gracefully.
  void RefuseAndClose(THttpConnection& connection, std::string_view statusLine);
  bool WaitForWake(std::chrono::milliseconds timeout) const;

  void RouteGet(THttpConnection& connection, THttpRequest& request);
  void RoutePost(THttpConnection& connection, THttpRequest& request);
  // Hands a page URL with a command word to the module its first word names ("user" only
  // when `userPages`, as GET has it); 404 for other words and modules not built.
  void RouteToModule(std::string_view moduleWord, std::string_view commandWord, bool userPages,
                     THttpConnection& connection, THttpRequest& request);
  // The module a page URL's first word names (null for other words and modules not built).
  TWebModule* FindModule(std::string_view moduleWord, bool userPages) const;
  // Hands a page to a module; 404 when the module is not built.
  void CallModule(TWebModule* module, std::string_view moduleWord, THttpConnection& connection,
                  THttpRequest& request, std::string_view commandWord);
  // The login page; after a refused login with the message and the name as typed.
  void RenderLoginPage(THttpConnection& connection, THttpRequest& request,
                       const TString* refusedName);
  void SendStaticFile(THttpConnection& connection, THttpRequest& request,
                      const TString& operatorName);
  void Log(const TString& text, int32_t operatorGroupId = 0);
  int64_t NowSeconds() const;
  // The largest body the request may carry, from its method and URL (before it is read).
  size_t GetBodyLimit(const THttpRequest& request);
  // Adds the form fields of a query or a form body to the request's parameters. False, after
  // answering 413 (too many fields) or 400 (a NUL in a name or value), when it refuses them.
  bool CollectQuery(THttpConnection& connection, THttpRequest& request);
  bool CollectForm(THttpConnection& connection, THttpRequest& request);
  // Counts a new connection of the address; false when it holds its share already.
  bool AddAddressConnection(const std::string& address);
  void RemoveAddressConnection(const std::string& address);
  // The session with that id; an idle one is ended and null returned. `touch` refreshes it.
  TRefPtr<THttpSession> LookUpSession(const TString& sessionId, bool touch);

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
  TOperatorLoginCheck* m_loginCheck = nullptr;
  TWebFileStore* m_webStore = nullptr;
  std::atomic<TWebModule*> m_userModule{nullptr};
  std::atomic<TWebModule*> m_operatorModule{nullptr};
  std::atomic<TWebModule*> m_objectModule{nullptr};
  std::atomic<TWebModule*> m_settingsModule{nullptr};
  std::atomic<TWebModule*> m_reportModule{nullptr};
  std::mutex m_sessionMutex;
  std::vector<TRefPtr<THttpSession>> m_sessions;  // guarded by m_sessionMutex
  TLoginThrottle m_loginThrottle;
  size_t m_maxPerAddress = kMaxConnectionsPerAddress;
  std::mutex m_addressMutex;
  std::unordered_map<std::string, size_t> m_addressConnections;  // guarded by m_addressMutex
};

}  // namespace ov
