// The web server's pages: the request's context, page rendering with the common variables,
// and the static files of the web file store.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>

#include "foundation/AsciiCase.h"
#include "foundation/Escaping.h"
#include "foundation/HttpDate.h"
#include "foundation/TTemplateOutput.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "web/ChunkedBody.h"
#include "web/ClientFilter.h"
#include "web/HttpStatus.h"
#include "web/THttpConnection.h"
#include "web/THttpRouter.h"
#include "web/THttpServer.h"
#include "web/THttpServerHost.h"
#include "web/TWebFile.h"
#include "web/TWebFileStore.h"

namespace ov {
namespace {

// Templates are filled in by the renderer, never sent as they are stored.
bool IsTemplateName(std::string_view name) {
  const std::string folded = FoldCase(name);
  return folded == "login.htm" ||
         (folded.size() >= 4 && folded.compare(folded.size() - 4, 4, ".xsi") == 0);
}

// The page the browser came from, as a path of this server ("network.list.xsi?sort=1"); empty
// when it names none or another site, so the back link never leads elsewhere.
std::string SameServerReferer(const THttpRequest& request) {
  const TNameValue* referer = request.FindHeader("Referer");
  const TNameValue* host = request.FindHeader("Host");
  if (referer == nullptr || host == nullptr || host->GetValue().IsEmpty()) return std::string();
  const std::string& value = referer->GetValue().Str();
  for (const char* scheme : {"http://", "https://"}) {
    const std::string origin = scheme + host->GetValue().Str() + "/";
    if (value.size() > origin.size() && value.compare(0, origin.size(), origin) == 0) {
      std::string path = value.substr(origin.size());
      // A header value never carries these, but the link must not break out of its page.
      if (path.find_first_of("\r\n") != std::string::npos || path.starts_with("/")) break;
      // "javascript:x" is a path here but a scheme in a link.
      const size_t colon = path.find(':');
      if (colon != std::string::npos && colon < path.find_first_of("/?#")) break;
      return path;
    }
  }
  return std::string();
}

}  // namespace

// Routing looks only at this one form, so no other spelling of a page name ("%2E") reaches
// the store past the router; page names are found without regard to case, as the store finds
// files.
std::string THttpServer::CanonicalPath(std::string_view url) {
  return UrlDecode(url.substr(0, url.find('?'))).Str();
}

void THttpServer::SetRouter(THttpRouter* router) {
  m_router.store(router);
  m_handler.store(router);
}

const THttpRequestContext& THttpServer::GetRequestContext(const THttpRequest& request) {
  const THttpRequestContext& context = request.GetContext();
  if (context.IsFilled()) return context;
  THttpRouter* router = m_router.load();
  return router != nullptr ? router->FillContext(request) : context;
}

bool THttpServer::GetSessionUser(const THttpRequest& request, TString& operatorName) {
  const THttpRequestContext& context = GetRequestContext(request);
  if (!context.GetSession()) return false;
  operatorName = context.GetOperatorName();
  return true;
}

TRefPtr<TNodeStateList> THttpServer::GetSessionNodeStates(const THttpRequest& request, int kind) {
  if (kind < 1 || kind > THttpSession::kNodeStateSets) return nullptr;
  const TRefPtr<THttpSession>& session = GetRequestContext(request).GetSession();
  return session ? session->GetNodeStateSet(kind) : nullptr;
}

uint32_t THttpServer::GetOperatorAccess(const TString& operatorName) {
  THttpRouter* router = m_router.load();
  return router != nullptr ? router->GetOperatorAccess(operatorName) : 0;
}

void THttpServer::RedirectToLogin(THttpConnection& connection) {
  const std::string location = kLoginPage;
  SendPage(connection, "", nullptr, &location, 0);
}

void THttpServer::SetWebFileStore(TWebFileStore* store) {
  m_webStore = store;
  m_fileStore = store;
}

bool THttpServer::IsClientAllowed(std::string_view address) {
  return IsClientAdmitted(address, m_host != nullptr ? m_host->GetIpFilter().Str() : "");
}

void THttpServer::SendStaticFile(THttpConnection& connection, THttpRequest& request,
                                 const TString& userArea) {
  const std::string& url = request.m_url;
  const bool userFile = ContainsIgnoreCase(CanonicalPath(url), "usr/");
  if (!userFile && m_webStore != nullptr) {
    if (const TNameValue* since = request.FindHeader("If-Modified-Since")) {
      std::string text = since->GetValue().Str();
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      const std::optional<std::time_t> date = ParseHttpDate(TString(std::move(text)));
      if (date && m_webStore->GetWwwDatTime() <= std::chrono::system_clock::from_time_t(*date)) {
        return SendStatus(connection, http::kNotModified);
      }
    }
  }
  if (m_webStore == nullptr) return SendStatus(connection, http::kNotFound);
  std::uint32_t size = 0;
  TString extension;
  bool fromUserArea = false;
  const TRefPtr<TWebFile> file =
      m_webStore->Resolve(url, kLanguage, &size, &extension, userArea.Str(), &fromUserArea);
  if (!file || IsTemplateName(file->GetName().View()))
    return SendStatus(connection, http::kNotFound);
  TWebFile::TScopedUse use(file.Get());
  file->Touch();
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return SendStatus(connection, http::kNotFound);
  THttpRequest response;
  BuildFileHeaders(&response, http::kOk, extension.Str(), content->size(), fromUserArea, userFile);
  SendHeaders(connection, response, !content->empty());
  if (!content->empty()) connection.Send(*content);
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

// One page sent while it renders: the header block leaves with the first part, then every
// part as one chunk (gzip-compressed as a whole when the session's threshold says so), and
// Finish sends the rest and the last chunk. Lives on the connection's thread for one render.
class THttpServer::TPageStream {
 public:
  TPageStream(THttpServer& server, THttpConnection& connection, const TNameValueList* cookies,
              uint32_t threshold, std::string_view statusLine)
      : m_server(server),
        m_connection(connection),
        m_cookies(cookies),
        m_threshold(threshold),
        m_statusLine(statusLine) {}

  // False once the connection failed (the render then stops).
  bool Write(std::string_view part) {
    if (!m_started) Start(part.size());
    if (!m_gzip) return SendChunk(part);
    m_gzip->Put(reinterpret_cast<const CryptoPP::byte*>(part.data()), part.size());
    return SendZipped();
  }

  bool Finish(std::string_view rest) {
    if (m_gzip) {
      m_gzip->Put(reinterpret_cast<const CryptoPP::byte*>(rest.data()), rest.size());
      m_gzip->MessageEnd();
      if (!SendZipped()) return false;
    } else if (!SendChunk(rest)) {
      return false;
    }
    // The CR LF that ends the open chunk, then the last chunk.
    std::string end(m_chunkOpen ? "\r\n" : "");
    end += kLastChunk;
    return m_connection.Send(end);
  }

 private:
  // The page is longer than the buffer now: whether it is compressed is decided on that.
  void Start(size_t firstPart) {
    m_started = true;
    THttpRequest response;
    m_server.AddPageHeaders(response, m_statusLine);
    response.AddHeader("Transfer-Encoding", "chunked");
    if (m_threshold != 0 && firstPart > m_threshold && m_connection.AcceptsGzip()) {
      m_gzip = std::make_unique<CryptoPP::Gzip>(new CryptoPP::StringSink(m_zipped), 8, 14, true);
      response.AddHeader("Content-Encoding", "gzip");
    }
    AddCookieHeader(response, m_cookies);
    m_server.SendHeaders(m_connection, response, true);
  }

  // The chunk's size line (after the CR LF that ends the chunk before) goes out on its own,
  // and its bytes straight from the render's buffer, where they were copied into one framed
  // block before: a fifth of a long page's time. The CR LF after them waits for the next
  // chunk's size line or the last chunk. The bytes on the wire are the same.
  bool SendChunk(std::string_view data) {
    if (data.empty()) return !m_connection.IsBroken();
    std::string head(m_chunkOpen ? "\r\n" : "");
    AppendChunkSize(head, data.size());
    m_chunkOpen = true;
    return m_connection.Send(head, true) && m_connection.Send(data, true);
  }

  bool SendZipped() {
    const bool sent = SendChunk(m_zipped);
    m_zipped.clear();
    return sent;
  }

  THttpServer& m_server;
  THttpConnection& m_connection;
  const TNameValueList* m_cookies;
  const uint32_t m_threshold;
  const std::string_view m_statusLine;
  bool m_started = false;
  std::string m_zipped;  // written by m_gzip's sink
  std::unique_ptr<CryptoPP::Gzip> m_gzip;
  // A chunk was sent whose closing CR LF is still to come.
  bool m_chunkOpen = false;
};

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
  RenderTemplateAs(connection, request, variables, templateName, cookies, redirect, http::kOk);
}

void THttpServer::RenderTemplateAs(THttpConnection& connection, THttpRequest& request,
                                   TTemplateParams& variables, std::string_view templateName,
                                   const TNameValueList* cookies, const std::string* redirect,
                                   std::string_view statusLine) {
  // The session as the router found it: rendering looks nothing up again.
  const TRefPtr<THttpSession>& session = GetRequestContext(request).GetSession();
  if (session) {
    TTemplateVariable* history = variables.AddLoop("lHistoryBar");
    for (const auto& [url, name] : session->GetHistory()) {
      TTemplateLoopRow* row = history->AddRow();
      row->AddValue("historyURL", url.Str());
      row->AddValue("historyName", name.Str());
    }
    variables.AddValue("$CURRENTUSER", session->GetUserName().Str());
    if (m_host != nullptr) m_host->FillRightsFlags(variables, session->GetRights());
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
  if (!file) return SendStatus(connection, http::kNotFound);
  TWebFile::TScopedUse use(file.Get());
  file->Touch();
  const std::shared_ptr<const std::string> content = file->GetContent();
  if (!content) return SendStatus(connection, http::kNotFound);
  const uint32_t threshold = session ? session->GetCompressionThreshold() : 0;
  // A redirect's body is small, and an HTTP/1.0 client reads no chunks: both get the page
  // whole, with its length.
  if (redirect != nullptr || !request.TakesChunked()) {
    std::string output;
    variables.Process(*content, m_webStore, kLanguage, output);
    SendPage(connection, output, cookies, redirect, threshold, statusLine);
    return;
  }
  TPageStream stream(*this, connection, cookies, threshold, statusLine);
  const size_t buffer =
      threshold == 0 ? kPageBuffer
                     : std::clamp<size_t>(size_t{threshold} + 1, kPageBuffer, kMaxPageBuffer);
  TTemplateOutput output(buffer, [&stream](std::string_view part) { return stream.Write(part); });
  variables.Process(*content, m_webStore, kLanguage, output);
  // A page that fits the buffer is sent whole, exactly as it always was.
  if (output.GetFlushCount() == 0) {
    SendPage(connection, output.Buffer(), cookies, nullptr, threshold, statusLine);
    return;
  }
  // A stopped output met a failed send: the connection is broken and ends.
  if (!output.IsStopped()) stream.Finish(output.Buffer());
}

bool THttpServer::SendFramedStatus(THttpConnection& connection, std::string_view statusLine) {
  const bool notFound = statusLine == http::kNotFound;
  if (!notFound && statusLine != http::kBadRequest) return false;
  THttpRequest* request = connection.GetRequest();
  // Only a page (not a picture or a style sheet) of a logged-in operator: nobody else learns
  // more from an error than its status.
  if (request == nullptr || !ContainsIgnoreCase(CanonicalPath(request->m_url), ".xsi")) {
    return false;
  }
  if (!GetRequestContext(*request).GetSession() || !WebFileExists(kErrorPage)) return false;
  // Whatever the page's rendering answers itself is sent as it is: an error page never
  // stands for its own failure.
  connection.TakeRequest();
  TTemplateParams variables;
  variables.AddValue("error_title", notFound ? "Not found" : "Not available");
  variables.AddValue("error_text",
                     notFound ? "This page or the record it shows does not exist; it may have "
                                "been deleted."
                              : "The record this page shows no longer exists, or the address "
                                "is incomplete.");
  const std::string back = SameServerReferer(*request);
  // TMPL_IF reads a number: the address itself would always test false.
  variables.AddValue("error_has_back", back.empty() ? 0 : 1);
  variables.AddValue("error_backurl", back);
  RenderTemplateAs(connection, *request, variables, kErrorPage, nullptr, nullptr, statusLine);
  return connection.HasResponded();
}

}  // namespace ov
