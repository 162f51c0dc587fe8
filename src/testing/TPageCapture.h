// Test helper: a real web server on a free loopback port that serves the templates of www/
// (packed into a temporary www.dat), logs in operators of chosen rights from a table of its
// own, and looks at every rendered page before it is sent: the template's name and the page's
// own variables. A page test installs its module and asks for pages as an operator would;
// the answer says what the page rendered, redirected to or refused. One test thread asks;
// the pages are rendered on the server's threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/TTemplateParams.h"
#include "testing/TTempDir.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TPageRenderer.h"
#include "web/TWebFileStore.h"

namespace ov {

class TWebModule;
struct TResponse;

class TPageCapture final : private TPageRenderer {
 public:
  // What one request came back with.
  struct TPage {
    int status = 0;           // 200, 302, 400, 403, 404 ...
    std::string location;     // the redirect target, empty without one
    std::string templateName; // empty when no page was rendered
    TTemplateParams variables;  // the page's own variables, as escaped on entry
    std::string message;      // the message page's message and lasturl
    std::string lastUrl;
    std::string body;
    std::string contentType;  // "<none>" without the header
    std::string trailing;     // bytes sent after the answer (a second answer): empty
    // The value of a top-level variable ("" when absent) and whether it is there.
    std::string Variable(const std::string& name) const;
    bool Has(const std::string& name) const;
    // The values of one variable over the rows of a loop ("<absent>" for a row without it;
    // empty without the loop).
    std::vector<std::string> LoopValues(const std::string& loop, const std::string& name) const;
  };

  TPageCapture();
  ~TPageCapture();
  TPageCapture(const TPageCapture&) = delete;
  TPageCapture& operator=(const TPageCapture&) = delete;

  // An operator the login check knows; `quickLoginKey` empty: none made. `showTips`: his
  // session wants the tip of the day.
  void AddOperator(const std::string& name, const std::string& password, uint32_t rights,
                   const std::string& quickLoginKey = "", bool showTips = false);
  // The page modules a test installs (the others stay absent).
  void SetObjectModule(TWebModule* module);
  void SetSettingsModule(TWebModule* module);
  void SetOperatorModule(TWebModule* module);
  void SetReportModule(TWebModule* module);
  void SetUserModule(TWebModule* module);
  // Logs the operator in and returns the session id ("" when refused).
  std::string LogIn(const std::string& name, const std::string& password);
  // A GET of the URL (without its leading "/") in the session (none for an empty id), as a
  // click inside the interface sends it: with a session it says "Sec-Fetch-Site:
  // same-origin", so command links act.
  TPage Get(const std::string& url, const std::string& sessionId = "");
  // A GET with header lines of the caller's (each ended by CR LF) and nothing else added but
  // the session's cookie.
  TPage GetRaw(const std::string& url, const std::string& headers,
               const std::string& sessionId = "");
  TPage Post(const std::string& url, const std::string& body, const std::string& sessionId = "");
  // A POST with header lines of the caller's (an upload's multipart Content-Type, or none).
  TPage PostRaw(const std::string& url, const std::string& headers, const std::string& body,
                const std::string& sessionId = "");

  // Off: rendered pages' variables are not kept (a load run measures the server, not the
  // copy a test looks at). On by default.
  void SetKeepVariables(bool keep) { m_keepVariables = keep; }

  THttpServer& Server() { return m_server; }
  THttpRouter& Router() { return m_router; }

 private:
  class TOperators;
  class THost;

  void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
              TTemplateParams& variables, std::string_view templateName,
              const TNameValueList* cookies, const std::string* redirect) override;
  TPage Finish(const TResponse& response);
  // Hands the router the modules set so far.
  void InstallModules();

  TTempDir m_dir;
  TWebModule* m_objectModule = nullptr;
  TWebModule* m_settingsModule = nullptr;
  TWebModule* m_operatorModule = nullptr;
  TWebModule* m_reportModule = nullptr;
  TWebModule* m_userModule = nullptr;
  TWebFileStore m_store;
  std::unique_ptr<TOperators> m_operators;
  std::unique_ptr<THost> m_host;
  THttpServer m_server;
  THttpRouter m_router;
  std::mutex m_mutex;
  bool m_keepVariables = true;  // set before any request
  bool m_rendered = false;  // guarded by m_mutex, as the two below
  std::string m_templateName;
  TTemplateParams m_variables;
};

}  // namespace ov
