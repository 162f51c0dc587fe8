#include "web/THttpRouter.h"

#include <algorithm>
#include <string>

#include "foundation/AsciiCase.h"
#include "foundation/FileNames.h"
#include "foundation/TTemplateParams.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TOperatorLoginCheck.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

bool IsPagePath(std::string_view path) { return ContainsIgnoreCase(path, ".xsi"); }

// Items of a query or form body: an upper bound, counted before anything is decoded.
size_t CountItems(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '&')) + 1;
}

// A NUL in a name or value, raw or encoded: the stored text would end there ("Bob%00x"
// read as "Bob"). "%00" in the raw text is always a decoded NUL: no escape can swallow it.
bool HoldsNul(std::string_view raw) {
  return raw.find('\0') != std::string_view::npos || raw.find("%00") != std::string_view::npos;
}

// The words of a page URL: the module word before the first ".", the command word between
// the first and the second "." of the path (the query is not looked at).
struct TUrlWords {
  std::string_view module;
  std::string_view command;
  bool hasCommand = false;
};

TUrlWords SplitUrlWords(std::string_view url) {
  const std::string_view path = url.substr(0, url.find('?'));
  TUrlWords words;
  const size_t first = path.find('.');
  words.module = path.substr(0, first);
  if (first == std::string_view::npos) return words;
  const size_t second = path.find('.', first + 1);
  if (second == std::string_view::npos) return words;
  words.command = path.substr(first + 1, second - first - 1);
  words.hasCommand = true;
  return words;
}

// True when a POST names an origin (Origin header) other than this server as the browser
// reached it (Host header). A POST without Origin (an older browser, a script) passes.
bool IsForeignOrigin(const THttpRequest& request) {
  const TNameValue* origin = request.FindHeader("Origin");
  if (origin == nullptr) return false;
  const TNameValue* host = request.FindHeader("Host");
  if (host == nullptr || host->GetValue().IsEmpty()) return true;
  const std::string& value = origin->GetValue().Str();
  return !EqualsIgnoreCase(value, "http://" + host->GetValue().Str()) &&
         !EqualsIgnoreCase(value, "https://" + host->GetValue().Str());
}

// The browser's own word that another site caused the request; it sends this also where
// it leaves Origin out.
bool IsCrossSite(const THttpRequest& request) {
  const TNameValue* site = request.FindHeader("Sec-Fetch-Site");
  return site != nullptr && EqualsIgnoreCase(site->GetValue().View(), "cross-site");
}

// The answer to a name the server does not answer to: what happened and which setting lets
// an administrator add the name. The name itself is not repeated: it is the caller's text.
constexpr const char* kUnknownHostPage =
    "<!DOCTYPE html>\n<html><head><title>Unknown server name</title></head><body>\n"
    "<h1>Unknown server name</h1>\n"
    "<p>This server does not answer to the name in the address. Open it by its IP address, "
    "by localhost or by its own host name, or have an administrator add the name to the "
    "setting <code>webserver_hostnames</code> in init.cfg (names separated by commas) and "
    "restart the server.</p>\n</body></html>\n";

}  // namespace

bool THttpRouter::CheckHostName(THttpConnection& connection, const THttpRequest& request) {
  if (m_server.IsHostNameAllowed(request)) return true;
  m_server.SendStatusPage(connection, http::kMisdirected, kUnknownHostPage);
  return false;
}

THttpRouter::THttpRouter(THttpServer& server)
    : m_server(server),
      m_sessions(server.GetClock(), [this](const TString& text) { Log(text); }),
      m_loginThrottle(server.GetClock()),
      m_renderGate(std::make_unique<TRenderGate>(TRenderGate::DefaultSlots())) {}

void THttpRouter::Log(const TString& text, int32_t operatorGroupId) {
  if (THttpServerHost* host = m_server.GetHost()) host->LogSystemMessage(text, operatorGroupId);
}

const THttpRequestContext& THttpRouter::FillContext(const THttpRequest& request) {
  THttpRequestContext& context = request.GetContext();
  if (!context.IsFilled()) {
    TRefPtr<THttpSession> session =
        m_sessions.LookUp(THttpSessionTable::GetRequestSessionId(request), true);
    // Without a login check nobody has rights, whatever a session says.
    const uint32_t rights = session && m_loginCheck != nullptr ? session->GetRights() : 0;
    context.Fill(std::move(session), rights);
  }
  return context;
}

uint32_t THttpRouter::GetOperatorAccess(const TString& operatorName) {
  if (m_loginCheck == nullptr) return 0;
  TString error;
  return m_loginCheck->GetOperatorRights(operatorName, error, false);
}

void THttpRouter::SetPageModules(TWebModule* user, TWebModule* op, TWebModule* object,
                                 TWebModule* settings, TWebModule* report) {
  m_userModule.store(user);
  m_operatorModule.store(op);
  m_objectModule.store(object);
  m_settingsModule.store(settings);
  m_reportModule.store(report);
}

void THttpRouter::CallModule(TWebModule* module, std::string_view moduleWord,
                             THttpConnection& connection, THttpRequest& request,
                             std::string_view commandWord) {
  if (module == nullptr) return m_server.SendStatus(connection, http::kNotFound);
  const TRenderGate::TPass pass(*m_renderGate);
  if (!pass.IsHeld()) return SendBusy(connection);
  module->Dispatch(m_server, moduleWord, connection, request, commandWord);
}

void THttpRouter::SendBusy(THttpConnection& connection) {
  // Every slot stayed busy: the client is told to come back rather than queue here.
  THttpRequest response;
  m_server.BuildFileHeaders(&response, http::kUnavailable, "", 0, true, false);
  response.AddHeader("Retry-After", std::to_string(kRetryAfterSeconds));
  m_server.SendHeaders(connection, response);
}

void THttpRouter::SetRenderLimit(long slots, std::chrono::milliseconds wait) {
  m_renderGate = std::make_unique<TRenderGate>(slots < 1 ? 1 : slots, wait);
}

TWebModule* THttpRouter::FindModule(std::string_view m, bool userPages) const {
  if (m == "operator" || m == "group" || (userPages && m == "user")) return m_operatorModule.load();
  if (m == "object" || m == "agent" || m == "network" || m == "index") return m_objectModule.load();
  if (m == "settings") return m_settingsModule.load();
  if (m == "report") return m_reportModule.load();
  return nullptr;
}

void THttpRouter::RouteToModule(std::string_view moduleWord, std::string_view commandWord,
                                bool userPages, THttpConnection& connection,
                                THttpRequest& request) {
  CallModule(FindModule(moduleWord, userPages), moduleWord, connection, request, commandWord);
}

size_t THttpRouter::GetBodyLimit(const THttpRequest& request) {
  const std::string path = THttpServer::CanonicalPath(request.m_url);
  const TUrlWords words = SplitUrlWords(path);
  if (!words.hasCommand && words.module == "login") return THttpServer::kMaxLoginBody;
  if (request.m_method == "POST" && words.hasCommand && IsPagePath(path)) {
    const TWebModule* module = FindModule(words.module, false);
    if (module != nullptr && module->TakesUploads(words.module, words.command)) {
      return THttpRequest::kMaxBody;
    }
  }
  return THttpServer::kMaxFormBody;
}

bool THttpRouter::CollectQuery(THttpConnection& connection, THttpRequest& request) {
  const std::string_view url = request.m_url;
  const size_t q = url.find('?');
  const std::string_view query = q == std::string_view::npos ? url : url.substr(q + 1);
  if (CountItems(query) > THttpServer::kMaxFormFields) {
    m_server.SendStatus(connection, http::kTooLarge);
    return false;
  }
  if (HoldsNul(query)) {
    m_server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  TNameValueList pairs;
  THttpRequest::ParseQueryString(url, &pairs);
  request.AddParams(pairs);
  return true;
}

bool THttpRouter::CollectForm(THttpConnection& connection, THttpRequest& request) {
  const TNameValue* type = request.FindHeaderContaining("Content-Type", 0);
  // Multipart bodies are cut by the page that takes them.
  if (type != nullptr && type->GetValue().Str().find("multipart/form-data") != std::string::npos) {
    return true;
  }
  if (CountItems(request.m_body) > THttpServer::kMaxFormFields) {
    m_server.SendStatus(connection, http::kTooLarge);
    return false;
  }
  if (HoldsNul(request.m_body)) {
    m_server.SendStatus(connection, http::kBadRequest);
    return false;
  }
  TNameValueList form;
  THttpRequest::ParseFormBody(request.m_body, &form);
  request.AddParams(form);
  return true;
}

void THttpRouter::HandleGet(THttpConnection& connection, THttpRequest& request) {
  if (!m_server.IsClientAllowed(connection.GetClientAddress())) {
    return m_server.SendStatus(connection, http::kForbidden);
  }
  if (!CheckHostName(connection, request)) return;
  const bool hasQuery = request.m_url.find('?') != std::string::npos;
  const std::string path = THttpServer::CanonicalPath(request.m_url);
  if (HoldsNul(request.m_url.substr(0, request.m_url.find('?')))) {
    return m_server.SendStatus(connection, http::kNotFound);
  }
  if (IsPagePath(path)) {
    const TUrlWords words = SplitUrlWords(path);
    if (words.hasCommand) {
      // The session first: a request without one gets nothing parsed. Its context is filled
      // here, once; the page reads it from there.
      const TRefPtr<THttpSession>& session = FillContext(request).GetSession();
      if (!session) return m_server.RedirectToLogin(connection);
      if (!CollectQuery(connection, request)) return;
      // A page left for the operator is shown once, in place of the page asked for.
      if (session->GetPageList().GetCount() > 0) {
        const TWebSessionPage page = session->GetPageList().PopPage();
        ShowMessagePage(m_server, connection, request, page.m_message.Str(),
                        page.m_nextUrl.Str());
        return;
      }
      if (words.module == "doc") return ShowDocPage(connection, request);
      return RouteToModule(words.module, words.command, true, connection, request);
    }
    // "logout.xsi" and "index.xsi" are whole URLs: with a query they are not these pages.
    if (path == "logout.xsi" && !hasQuery) return Logout(connection, request);
    if (words.module == "autologin") {
      if (!CollectQuery(connection, request)) return;
      return AutoLogin(connection, request);
    }
    // The data extraction interface is read by programs without a session: the named
    // operator's access key admits each request (the module checks it).
    if (words.module == "extract") {
      if (!CollectQuery(connection, request)) return;
      return CallModule(m_userModule.load(), "extract", connection, request, "");
    }
    if (path == "index.xsi" && !hasQuery) {
      if (!FillContext(request).GetSession()) return m_server.RedirectToLogin(connection);
      if (!CollectQuery(connection, request)) return;
      return CallModule(m_objectModule.load(), "index", connection, request, "");
    }
    return m_server.SendStatus(connection, http::kNotFound);
  }

  const THttpRequestContext& context = FillContext(request);
  if (path.empty()) {
    if (context.GetSession()) return CallModule(m_objectModule.load(), "index", connection, request, "");
    return RenderLoginPage(connection, request, nullptr);
  }
  if (path == "login.htm") return RenderLoginPage(connection, request, nullptr);
  m_server.SendStaticFile(connection, request, context.GetUserArea());
}

void THttpRouter::HandlePost(THttpConnection& connection, THttpRequest& request) {
  if (!m_server.IsClientAllowed(connection.GetClientAddress())) {
    return m_server.SendStatus(connection, http::kForbidden);
  }
  if (!CheckHostName(connection, request)) return;
  // Another site's page must not drive this one through a form.
  if (IsForeignOrigin(request) || IsCrossSite(request)) {
    return m_server.SendStatus(connection, http::kForbidden);
  }
  const std::string path = THttpServer::CanonicalPath(request.m_url);
  if (!IsPagePath(path)) return m_server.SendStatus(connection, http::kNotFound);
  const TUrlWords words = SplitUrlWords(path);
  if (!words.hasCommand) {
    if (words.module != "login") return m_server.SendStatus(connection, http::kNotFound);
    if (!CollectForm(connection, request)) return;
    return Login(connection, request);
  }
  // Routed and the session checked before the body is parsed: a request without a session
  // costs no parsing.
  if (!FillContext(request).GetSession()) return m_server.RedirectToLogin(connection);
  if (!CollectForm(connection, request)) return;
  RouteToModule(words.module, words.command, false, connection, request);
}

void THttpRouter::ShowDocPage(THttpConnection& connection, THttpRequest& request) {
  TString page;
  if (const TNameValue* pair = request.FindParam("docpage", 0)) page = pair->GetValue();
  // Only a document's own name: a path cannot point the frame elsewhere.
  const TString name = SafeBaseName(page.View());
  TTemplateParams variables;
  variables.AddValue("DOC_PAGE", "/doc/" + name.Str());
  m_server.RenderPage(connection, request, variables, "doc_frame.xsi", nullptr, nullptr);
}

}  // namespace ov
