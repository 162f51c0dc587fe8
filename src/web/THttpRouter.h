// THttpRouter: the routers behind the web server. For every GET and POST it applies the
// client filter, checks the session once and fills the request's context, collects the form
// fields and hands the page to the module that the URL's first word names; it also answers
// the doc page, the login page, login, logout and the quick login. Every page but the login
// page, the static files, the quick login and the session operations needs a session;
// without one the browser is sent to the login page. Owns the session table. Made and
// installed by whoever wires the server (TAppWebServer); called from many connection threads
// at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/TString.h"
#include "web/THttpRequestContext.h"
#include "web/THttpRequestHandler.h"
#include "web/THttpSessionTable.h"
#include "foundation/TLoginThrottle.h"
#include "web/TRenderGate.h"

namespace ov {

class THttpConnection;
class THttpRequest;
class THttpServer;
class TOperatorLoginCheck;
class TWebModule;

class THttpRouter final : public THttpRequestHandler {
 public:
  // REQUIRES: `server` outlives the router. The router logs through the server's host and
  // times sessions and login back-off on the server's clock.
  explicit THttpRouter(THttpServer& server);
  THttpRouter(const THttpRouter&) = delete;
  THttpRouter& operator=(const THttpRouter&) = delete;

  // Set before Start; not owned and must outlive Stop. Without a login check nobody logs in.
  void SetLoginCheck(TOperatorLoginCheck* check) { m_loginCheck = check; }
  // The five page modules; any may be null while its subsystem is not built (its pages then
  // answer 404). May be set while the server runs.
  void SetPageModules(TWebModule* user, TWebModule* op, TWebModule* object, TWebModule* settings,
                      TWebModule* report);

  void HandleGet(THttpConnection& connection, THttpRequest& request) override;
  void HandlePost(THttpConnection& connection, THttpRequest& request) override;
  size_t GetBodyLimit(const THttpRequest& request) override;

  // The request's context: the session its cookie names looked up once (and its last access
  // refreshed), later calls answer from the request.
  const THttpRequestContext& FillContext(const THttpRequest& request);
  // The rights of a named operator through the login check; 0 without one or such operator.
  uint32_t GetOperatorAccess(const TString& operatorName);
  THttpSessionTable& GetSessions() { return m_sessions; }
  // At most `slots` pages are built at once; a page request waits up to `wait` for a slot,
  // then is answered 503 with Retry-After. By default one slot per processor. Set before the
  // server serves.
  void SetRenderLimit(long slots, std::chrono::milliseconds wait);
  TRenderGate& GetRenderGate() { return *m_renderGate; }
  // The Retry-After of that answer, in seconds.
  static constexpr int kRetryAfterSeconds = 2;

  // The session operations: the login form's POST, "logout.xsi" and the quick login
  // "autologin.xsi?user=..&key=..&page=..".
  void Login(THttpConnection& connection, THttpRequest& request);
  void Logout(THttpConnection& connection, THttpRequest& request);
  void AutoLogin(THttpConnection& connection, THttpRequest& request);
  // "doc_frame.xsi" with DOC_PAGE = "/doc/" + the parameter "docpage" (a base name only).
  void ShowDocPage(THttpConnection& connection, THttpRequest& request);

 private:
  // Hands a page URL with a command word to the module its first word names ("user" only
  // when `userPages`, as GET has it); 404 for other words and modules not built.
  void RouteToModule(std::string_view moduleWord, std::string_view commandWord, bool userPages,
                     THttpConnection& connection, THttpRequest& request);
  // The module a page URL's first word names (null for other words and modules not built).
  TWebModule* FindModule(std::string_view moduleWord, bool userPages) const;
  // The answer to a page request that found no render slot in time: 503 with Retry-After.
  void SendBusy(THttpConnection& connection);
  // Hands a page to a module; 404 when the module is not built.
  void CallModule(TWebModule* module, std::string_view moduleWord, THttpConnection& connection,
                  THttpRequest& request, std::string_view commandWord);
  // The login page; after a refused login with the message and the name as typed.
  void RenderLoginPage(THttpConnection& connection, THttpRequest& request,
                       const TString* refusedName);
  // False, after answering 421 with a page that names the setting to change, when the
  // request's Host is a name this server does not answer to (THostNameCheck).
  bool CheckHostName(THttpConnection& connection, const THttpRequest& request);
  // Adds the form fields of a query or a form body to the request's parameters. False, after
  // answering 413 (too many fields) or 400 (a NUL in a name or value), when it refuses them.
  bool CollectQuery(THttpConnection& connection, THttpRequest& request);
  bool CollectForm(THttpConnection& connection, THttpRequest& request);
  void Log(const TString& text, int32_t operatorGroupId = 0);

  THttpServer& m_server;
  TOperatorLoginCheck* m_loginCheck = nullptr;
  std::atomic<TWebModule*> m_userModule{nullptr};
  std::atomic<TWebModule*> m_operatorModule{nullptr};
  std::atomic<TWebModule*> m_objectModule{nullptr};
  std::atomic<TWebModule*> m_settingsModule{nullptr};
  std::atomic<TWebModule*> m_reportModule{nullptr};
  THttpSessionTable m_sessions;
  TLoginThrottle m_loginThrottle;
  std::unique_ptr<TRenderGate> m_renderGate;
};

}  // namespace ov
