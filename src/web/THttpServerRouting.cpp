// The web server's routers, client filter, static files and page rendering.
#include <algorithm>
#include <optional>
#include <string>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/FileNames.h"
#include "foundation/HttpDate.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/ClientFilter.h"
#include "web/THttpConnection.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TWebFile.h"
#include "web/TWebFileStore.h"
#include "web/TWebModule.h"
#include "web/WebPageHelpers.h"

namespace ov {
namespace {

constexpr const char* kForbidden = "HTTP/1.1 403 Forbidden";
constexpr const char* kNotFound = "HTTP/1.1 404 Not Found";
constexpr const char* kBadRequest = "HTTP/1.1 400 Bad Request";
constexpr const char* kTooLarge = "HTTP/1.1 413 Payload Too Large";

// The path of a URL as the file store reads it: the query cut off, "%hh" decoded. Routing
// looks only at this one form, so no other spelling of a page name ("%2E") reaches the store
// past the router; page names are found without regard to case, as the store finds files.
std::string CanonicalPath(std::string_view url) {
  return UrlDecode(url.substr(0, url.find('?'))).Str();
}

bool IsPagePath(std::string_view path) { return ContainsIgnoreCase(path, ".xsi"); }

// Templates are filled in by the renderer, never sent as they are stored.
bool IsTemplateName(std::string_view name) {
  const std::string folded = FoldCase(name);
  return folded == "login.htm" ||
         (folded.size() >= 4 && folded.compare(folded.size() - 4, 4, ".xsi") == 0);
}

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

// The rights flags every page receives: (variable, bits of which one suffices).
const struct {
  const char* name;
  uint32_t bits;
} kRightsFlags[] = {
    {"$IS_TAVRIX_ADMIN", 0x40000},        {"$NETWORK_ACCESS_READ", 0x200 | 0x400},
    {"$NETWORK_ACCESS_WRITE", 0x400},     {"$OPERATOR_ACCESS_READ", 0x2000 | 0x4000},
    {"$DEPTREE_ACCESS_READ", 0x8000},     {"$ACTIONLIST_ACCESS_READ", 0x4},
    {"$SCHEDULES_ACCESS_READ", 0x10},     {"$GLOBALCHANGE_ACCESS_READ", 0x40 | 0x1000},
    {"$SETTINGS_ACCESS_READ", 0x8},       {"$REPORTS_ACCESS_READ", 0x10000 | 0x20000},
    {"$OBJECT_ACCESS_READ", 0x20 | 0x40}, {"$OBJECT_ACCESS_WRITE", 0x40},
    {"$AGENT_ACCESS_READ", 0x800 | 0x1000}, {"$TASKLIST_ACCESS_READ", 0x80000},
};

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

}  // namespace

void THttpServer::SetWebFileStore(TWebFileStore* store) {
  m_webStore = store;
  m_fileStore = store;
}

void THttpServer::SetPageModules(TWebModule* user, TWebModule* op, TWebModule* object,
                                 TWebModule* settings, TWebModule* report) {
  m_userModule.store(user);
  m_operatorModule.store(op);
  m_objectModule.store(object);
  m_settingsModule.store(settings);
  m_reportModule.store(report);
}

bool THttpServer::IsClientAllowed(std::string_view address) {
  return IsClientAdmitted(address, m_host != nullptr ? m_host->GetIpFilter().Str() : "");
}

void THttpServer::CallModule(TWebModule* module, std::string_view moduleWord,
                             THttpConnection& connection, THttpRequest& request,
                             std::string_view commandWord) {
  if (module == nullptr) return SendStatus(connection, kNotFound);
  module->Dispatch(*this, moduleWord, connection, request, commandWord);
}

TWebModule* THttpServer::FindModule(std::string_view m, bool userPages) const {
  if (m == "operator" || m == "group" || (userPages && m == "user")) return m_operatorModule.load();
  if (m == "object" || m == "agent" || m == "network" || m == "index") return m_objectModule.load();
  if (m == "settings") return m_settingsModule.load();
  if (m == "report") return m_reportModule.load();
  return nullptr;
}

void THttpServer::RouteToModule(std::string_view moduleWord, std::string_view commandWord,
                                bool userPages, THttpConnection& connection,
                                THttpRequest& request) {
  CallModule(FindModule(moduleWord, userPages), moduleWord, connection, request, commandWord);
}

size_t THttpServer::GetBodyLimit(const THttpRequest& request) {
  const std::string path = CanonicalPath(request.m_url);
  const TUrlWords words = SplitUrlWords(path);
  if (!words.hasCommand && words.module == "login") return kMaxLoginBody;
  if (request.m_method == "POST" && words.hasCommand && IsPagePath(path)) {
    const TWebModule* module = FindModule(words.module, false);
    if (module != nullptr && module->TakesUploads(words.module, words.command)) {
      return THttpRequest::kMaxBody;
    }
  }
  return kMaxFormBody;
}

bool THttpServer::CollectQuery(THttpConnection& connection, THttpRequest& request) {
  const std::string_view url = request.m_url;
  const size_t q = url.find('?');
  const std::string_view query = q == std::string_view::npos ? url : url.substr(q + 1);
  if (CountItems(query) > kMaxFormFields) {
    SendStatus(connection, kTooLarge);
    return false;
  }
  if (HoldsNul(query)) {
    SendStatus(connection, kBadRequest);
    return false;
  }
  TNameValueList pairs;
  THttpRequest::ParseQueryString(url, &pairs);
  request.AddParams(pairs);
  return true;
}

bool THttpServer::CollectForm(THttpConnection& connection, THttpRequest& request) {
  const TNameValue* type = request.FindHeaderContaining("Content-Type", 0);
  // Multipart bodies are cut by the page that takes them.
  if (type != nullptr && type->GetValue().Str().find("multipart/form-data") != std::string::npos) {
    return true;
  }
  if (CountItems(request.m_body) > kMaxFormFields) {
    SendStatus(connection, kTooLarge);
    return false;
  }
  if (HoldsNul(request.m_body)) {
    SendStatus(connection, kBadRequest);
    return false;
  }
  TNameValueList form;
  THttpRequest::ParseFormBody(request.m_body, &form);
  request.AddParams(form);
  return true;
}

void THttpServer::RouteGet(THttpConnection& connection, THttpRequest& request) {
  if (!IsClientAllowed(connection.GetClientAddress())) return SendStatus(connection, kForbidden);
  const bool hasQuery = request.m_url.find('?') != std::string::npos;
  const std::string path = CanonicalPath(request.m_url);
  if (HoldsNul(request.m_url.substr(0, request.m_url.find('?')))) {
    return SendStatus(connection, kNotFound);
  }
  if (IsPagePath(path)) {
    const TUrlWords words = SplitUrlWords(path);
    if (words.hasCommand) {
      // The session first: a request without one gets nothing parsed.
      const TRefPtr<THttpSession> session = FindSession(request);
      if (!session) return RedirectToLogin(connection);
      if (!CollectQuery(connection, request)) return;
      // A page left for the operator is shown once, in place of the page asked for.
      if (session->GetPageList().GetCount() > 0) {
        const TWebSessionPage page = session->GetPageList().PopPage();
        ShowMessagePage(*this, connection, request, page.m_message.Str(), page.m_nextUrl.Str());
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
    if (words.module == "extract" || (path == "index.xsi" && !hasQuery)) {
      if (!FindSession(request)) return RedirectToLogin(connection);
      if (!CollectQuery(connection, request)) return;
      if (words.module == "extract") {
        return CallModule(m_userModule.load(), "extract", connection, request, "");
      }
      return CallModule(m_objectModule.load(), "index", connection, request, "");
    }
    return SendStatus(connection, kNotFound);
  }

  const TRefPtr<THttpSession> session = FindSession(request);
  if (path.empty()) {
    if (session) return CallModule(m_objectModule.load(), "index", connection, request, "");
    return RenderLoginPage(connection, request, nullptr);
  }
  if (path == "login.htm") return RenderLoginPage(connection, request, nullptr);
  SendStaticFile(connection, request, session ? session->GetUserName() : TString());
}

void THttpServer::RoutePost(THttpConnection& connection, THttpRequest& request) {
  if (!IsClientAllowed(connection.GetClientAddress())) return SendStatus(connection, kForbidden);
  // Another site's page must not drive this one through a form.
  if (IsForeignOrigin(request) || IsCrossSite(request)) return SendStatus(connection, kForbidden);
  const std::string path = CanonicalPath(request.m_url);
  if (!IsPagePath(path)) return SendStatus(connection, kNotFound);
  const TUrlWords words = SplitUrlWords(path);
  if (!words.hasCommand) {
    if (words.module != "login") return SendStatus(connection, kNotFound);
    if (!CollectForm(connection, request)) return;
    return Login(connection, request);
  }
  // Routed and the session checked before the body is parsed: a request without a session
  // costs no parsing.
  if (!FindSession(request)) return RedirectToLogin(connection);
  if (!CollectForm(connection, request)) return;
  RouteToModule(words.module, words.command, false, connection, request);
}

void THttpServer::SendStaticFile(THttpConnection& connection, THttpRequest& request,
                                 const TString& operatorName) {
  const std::string& url = request.m_url;
  const bool userFile = ContainsIgnoreCase(CanonicalPath(url), "usr/");
  if (!userFile && m_webStore != nullptr) {
    if (const TNameValue* since = request.FindHeader("If-Modified-Since")) {
      std::string text = since->GetValue().Str();
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      const std::optional<std::time_t> date = ParseHttpDate(TString(std::move(text)));
      if (date && m_webStore->GetWwwDatTime() <= std::chrono::system_clock::from_time_t(*date)) {
        return SendStatus(connection, "HTTP/1.1 304 Not Modified");
      }
    }
  }
  if (m_webStore == nullptr) return SendStatus(connection, kNotFound);
  std::uint32_t size = 0;
  TString extension;
  bool fromUserArea = false;
  const TRefPtr<TWebFile> file = m_webStore->Resolve(url, kLanguage, &size, &extension,
                                                     operatorName.Str(), &fromUserArea);
  if (!file || IsTemplateName(file->GetName().View())) return SendStatus(connection, kNotFound);
  TWebFile::TScopedUse use(file.Get());
  file->Touch();
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return SendStatus(connection, kNotFound);
  THttpRequest response;
  BuildFileHeaders(&response, "HTTP/1.1 200 OK", extension.Str(), content->size(), fromUserArea,
                   userFile);
  SendHeaders(connection, response, !content->empty());
  if (!content->empty()) connection.Send(*content);
}

void THttpServer::ShowDocPage(THttpConnection& connection, THttpRequest& request) {
  TString page;
  if (const TNameValue* pair = request.FindParam("docpage", 0)) page = pair->GetValue();
  // Only a document's own name: a path cannot point the frame elsewhere.
  const TString name = SafeBaseName(page.View());
  TTemplateParams variables;
  variables.AddValue("DOC_PAGE", "/doc/" + name.Str());
  RenderPage(connection, request, variables, "doc_frame.xsi", nullptr, nullptr);
}

bool THttpServer::WebFileExists(std::string_view path) {
  return m_webStore != nullptr && m_webStore->Resolve(path, kLanguage);
}

void THttpServer::SearchDocumentation(std::string_view text, bool anyWord, bool wholeWords,
                                      TPtrArray<TString>* names, TPtrArray<TString>* titles,
                                      TPtrArray<TString>* snippets) {
  if (m_webStore == nullptr) return;
  m_webStore->SearchDocuments(kLanguage, text, anyWord, wholeWords, names, titles, snippets);
}

namespace {

class TStandardRenderer final : public TPageRenderer {
 public:
  void Render(THttpServer& server, THttpConnection& connection, THttpRequest& request,
              TTemplateParams& variables, std::string_view templateName,
              const TNameValueList* cookies, const std::string* redirect) override {
    server.RenderTemplate(connection, request, variables, templateName, cookies, redirect);
  }
};

}  // namespace

TPageRenderer& TPageRenderer::Standard() {
  static TStandardRenderer renderer;
  return renderer;
}

void THttpServer::RenderPage(THttpConnection& connection, THttpRequest& request,
                             TTemplateParams& variables, std::string_view templateName,
                             const TNameValueList* cookies, const std::string* redirect) {
  m_renderer.Render(*this, connection, request, variables, templateName, cookies, redirect);
}

void THttpServer::RenderTemplate(THttpConnection& connection, THttpRequest& request,
                                 TTemplateParams& variables, std::string_view templateName,
                                 const TNameValueList* cookies, const std::string* redirect) {
  const TRefPtr<THttpSession> session = FindSession(request);
  if (session) {
    TTemplateVariable* history = variables.AddLoop("lHistoryBar");
    for (const auto& [url, name] : session->GetHistory()) {
      TTemplateLoopRow* row = history->AddRow();
      row->AddValue("historyURL", url.Str());
      row->AddValue("historyName", name.Str());
    }
    variables.AddValue("$CURRENTUSER", session->GetUserName().Str());
    const uint32_t rights = session->GetRights();
    for (const auto& flag : kRightsFlags) {
      if ((rights & flag.bits) != 0) variables.AddValue(flag.name, 1);
    }
    if (session->GetShowSetupGuide() && m_host != nullptr) {
      variables.AddValue("DISPLAY_WIZARD", 1);
      m_host->FillSetupGuide(variables, request.m_url, *session);
    }
  }
  if (m_host != nullptr) {
    variables.AddValue("sys.refreshdelay", static_cast<int>(m_host->GetPageRefreshDelay()));
  }
  const TRefPtr<TWebFile> file =
      m_webStore != nullptr ? m_webStore->Resolve(templateName, kLanguage) : nullptr;
  if (!file) return SendStatus(connection, kNotFound);
  TWebFile::TScopedUse use(file.Get());
  file->Touch();
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return SendStatus(connection, kNotFound);
  std::string output;
  variables.Process(*content, m_webStore, kLanguage, output);
  SendPage(connection, output, cookies, redirect, session ? session->GetCompressionThreshold() : 0);
}

}  // namespace ov
