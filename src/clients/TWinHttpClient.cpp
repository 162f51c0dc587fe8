#include "clients/TWinHttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "clients/ClientCertificateStore.h"
#include "clients/CurlHandle.h"
#include "clients/UrlHost.h"
#include "platform/CurlTransfers.h"
#include "foundation/Escaping.h"

namespace ov {

namespace {

constexpr const char* kCannotConnect = "Cannot connect to host";
constexpr const char* kRequestFailed = "Failed to request page from server";
constexpr const char* kNoResponse = "No response from server";
constexpr const char* kCertificateErrors =
    "Certificate security errors. The certificate is invalid and the request cannot be "
    "completed.";
constexpr const char* kAuthenticationFailed = "Failed to authenticate";
// A peer that answers an HTTPS request with bytes that are no TLS record, or closes at once:
// no certificate was ever sent, so none can be blamed.
constexpr const char* kNoTlsHandshake = "No TLS handshake: the server did not answer with TLS";
// Bytes came back, but no HTTP status line (HTTP/0.9 or anything else).
constexpr const char* kNotHttp = "The server's answer is not HTTP";
// curl's receive buffer, held by a transfer from before its connect on (16 KiB by default):
// the test of a silent host holds it for the whole connect time-out, a large outage's tests
// by the thousand, while a page reads as well in smaller pieces.
constexpr long kReceiveBufferBytes = 4096;

// Notes whether the server sent a TLS handshake message or alert: with neither, a failed
// handshake was not about certificates. (Record headers alone come as SSL3_RT_HEADER.)
void NoteTlsMessage(int writing, int /*version*/, int contentType, const void* /*bytes*/,
                    size_t /*length*/, SSL* /*ssl*/, void* answered) {
  if (writing == 0 && (contentType == SSL3_RT_HANDSHAKE || contentType == SSL3_RT_ALERT)) {
    *static_cast<bool*>(answered) = true;
  }
}

CURLcode WatchTlsAnswers(CURL* /*curl*/, void* context, void* answered) {
  auto* ssl = static_cast<SSL_CTX*>(context);
  SSL_CTX_set_msg_callback(ssl, NoteTlsMessage);
  SSL_CTX_set_msg_callback_arg(ssl, answered);
  return CURLE_OK;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The path part of the request URL, rooted: bytes a URL may not hold are percent-encoded, so
// a path cannot carry a second request line or a header.
std::string RequestPath(std::string_view path, bool encoded) {
  std::string out;
  if (path.empty() || path.front() != '/') out += '/';
  if (!encoded) return out + UrlEncodePath(path);
  // Already encoded: each "%XX" escape goes as it is, the text between them is encoded as any
  // path is (a lone "%" included), so the escapes are not encoded a second time.
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] != '%' || !hex(path[i + 1]) || !hex(path[i + 2])) continue;
    out += UrlEncodePath(path.substr(start, i - start));
    out += path.substr(i, 3);
    start = i + 3;
    i += 2;
  }
  return out + UrlEncodePath(path.substr(start));
}

// Scheme, host and port of an absolute URL (the port filled in from the scheme).
struct TOrigin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const TOrigin&) const = default;
};

bool ParseOrigin(const std::string& url, TOrigin* origin) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(),
                              CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return false;
  }
  auto part = [&](CURLUPart which, unsigned flags, std::string* out) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK) return false;
    *out = text;
    curl_free(text);
    return true;
  };
  if (!part(CURLUPART_SCHEME, 0, &origin->scheme) || !part(CURLUPART_HOST, 0, &origin->host)) {
    return false;
  }
  std::transform(origin->scheme.begin(), origin->scheme.end(), origin->scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::transform(origin->host.begin(), origin->host.end(), origin->host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!part(CURLUPART_PORT, CURLU_DEFAULT_PORT, &origin->port)) origin->port.clear();
  return true;
}

// WinHTTP's preference among the schemes a server offers.
unsigned long PreferredScheme(long available) {
  for (unsigned long scheme : {CURLAUTH_NEGOTIATE, CURLAUTH_NTLM, CURLAUTH_DIGEST, CURLAUTH_BASIC}) {
    if ((static_cast<unsigned long>(available) & scheme) != 0) return scheme;
  }
  return 0;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// What the requests of one SendRequest share.
struct TWinHttpClient::TExchange {
  CURL* curl = nullptr;
  int verb = 0;
  const TString* body = nullptr;
  std::string url;
  TOrigin origin;
  bool haveCertificate = false;
  TClientCertificate certificate;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  bool redirects = true;
};

// One hop of a request (the request itself, or a redirect it follows).
struct TWinHttpClient::THop {
  std::string url;
  int verb = 0;
  const TString* body = nullptr;
  long index = 0;
};

struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

// A request in steps (BeginRequest): where it stands between its transfers.
struct TWinHttpClient::TRequest {
  enum class TPhase : uint8_t { kProbe, kMain, kOver };
  // The request's own connections, kept across its transfers as curl_easy_perform keeps them
  // and found by no other request, also on the transfer loop's one multi handle. Declared
  // before the easy handle, which must go first.
  std::unique_ptr<CURLSH, ShareDeleter> connections;
  TCurlHandle curl;
  TExchange exchange;
  TExchange probe;
  THop hop;
  TPhase phase = TPhase::kMain;
  int sends = 0;
  bool probeDone = false;
  bool result = false;
  bool transferEnded = false;
  CURLcode code = CURLE_OK;
};

TWinHttpClient::TWinHttpClient() { InitCurlOnce(); }

TWinHttpClient::~TWinHttpClient() = default;

void TWinHttpClient::SetTimeouts(std::chrono::milliseconds connect,
                                 std::chrono::milliseconds silence,
                                 std::chrono::milliseconds total) {
  m_connectTimeout = connect;
  m_silenceTimeout = silence;
  m_totalTimeout = total;
}

bool TWinHttpClient::Open(const TString& proxyHost, uint32_t proxyPort) {
  m_proxy = "";
  if (!proxyHost.IsEmpty()) {
    if (!IsValidUrlHost(proxyHost.View()) || proxyPort == 0 || proxyPort > 65535) {
      m_errorText = kCannotConnect;
      return false;
    }
    m_proxy = TString::Formatted("%s:%u", proxyHost.CStr(), static_cast<unsigned>(proxyPort));
  }
  m_opened = true;
  return true;
}

bool TWinHttpClient::Connect(const TString& host, uint32_t port, const TString& userName,
                             const TString& password) {
  if (!m_opened || !IsValidUrlHost(host.View()) || port == 0 || port > 65535) {
    m_errorText = kCannotConnect;
    return false;
  }
  m_host = host;
  m_port = port;
  m_userName = userName;
  m_password = password;
  m_connected = true;
  return true;
}

bool TWinHttpClient::FindClientCertificate(const TString& rootFolder, const TString& store,
                                           const TString& subject) {
  return FindCertificateInStore(rootFolder, store, subject, nullptr);
}

std::size_t TWinHttpClient::WriteBody(char* data, std::size_t size, std::size_t count,
                                      void* self) {
  auto* client = static_cast<TWinHttpClient*>(self);
  const std::size_t bytes = size * count;
  if (!client->m_keepBody) return bytes;
  const std::size_t room = client->m_maxBodyBytes - client->m_body.size();
  if (bytes > room) {
    // A page without end would otherwise grow without bound: keep what fits, end the transfer.
    client->m_body.append(data, room);
    client->m_bodyCut = true;
    return 0;
  }
  client->m_body.append(data, bytes);
  return bytes;
}

void TWinHttpClient::SetFailureText(int curlCode, bool connected) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      m_errorText = kCannotConnect;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      m_errorText = connected ? kNoResponse : kCannotConnect;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
      m_errorText = m_tlsAnswered ? kCertificateErrors : kNoTlsHandshake;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      // Only http and https are ever asked for: bytes came that hold no status line.
      m_errorText = kNotHttp;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      m_errorText = kCertificateErrors;
      break;
    case CURLE_SEND_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
      m_errorText = kRequestFailed;
      break;
    default:
      m_errorText = kNoResponse;
  }
}

bool TWinHttpClient::SendRequest(int kind, const TString& path) {
  return SendRequest(kind, path, false, nullptr);
}

bool TWinHttpClient::SendRequest(int verb, const TString& path, bool secure,
                                 const TString* body) {
  if (!BeginRequest(verb, path, secure, body)) return false;
  while (CURL* curl = NextTransfer()) EndTransfer(curl_easy_perform(curl));
  return EndRequest();
}

bool TWinHttpClient::BeginRequest(int verb, const TString& path, bool secure,
                                  const TString* body) {
  m_request.reset();
  m_statusCode = -1;
  m_body.clear();
  m_bodyComplete = false;
  m_bodyCut = false;
  m_authScheme = 0;
  m_proxyAuthScheme = 0;
  if (!m_connected) {
    m_errorText = kCannotConnect;
    return false;
  }
  auto request = std::make_unique<TRequest>();
  request->connections.reset(platform::CurlTransfers::MakeOwnConnections());
  request->curl.reset(curl_easy_init());
  if (!request->connections || !request->curl ||
      curl_easy_setopt(request->curl.get(), CURLOPT_SHARE, request->connections.get()) !=
          CURLE_OK) {
    m_errorText = kCannotConnect;
    return false;
  }
  TExchange& exchange = request->exchange;
  exchange.curl = request->curl.get();
  exchange.verb = verb;
  exchange.body = body;
  exchange.url = std::string(secure ? "https://" : "http://") + m_host.Str() + ":" +
                 std::to_string(m_port) + RequestPath(path.View(), m_pathEncoded);
  if (!ParseOrigin(exchange.url, &exchange.origin)) {
    m_errorText = kCannotConnect;
    return false;
  }
  // The client certificate goes with every https request to the target itself.
  if (secure && !m_certificateStore.IsEmpty() && !m_certificateSubject.IsEmpty()) {
    exchange.haveCertificate = FindCertificateInStore(m_rootFolder, m_certificateStore,
                                                      m_certificateSubject,
                                                      &exchange.certificate);
  }
  // The response is fetched fresh, not from a cache on the way. (Appending to a list returns
  // its head.)
  exchange.headers.reset(curl_slist_append(nullptr, "Pragma: no-cache"));
  if (exchange.headers) (void)curl_slist_append(exchange.headers.get(), "Cache-Control: no-cache");

  if (!m_userName.IsEmpty()) {
    // With a user name a GET probe first learns the server's authentication scheme.
    TExchange& probe = request->probe;
    probe.curl = exchange.curl;
    probe.verb = 1;  // always a GET: a HEAD would not show every server's challenge
    probe.url = exchange.url;
    probe.origin = exchange.origin;
    probe.haveCertificate = exchange.haveCertificate;
    probe.certificate = exchange.certificate;
    probe.redirects = false;
    m_keepBody = false;
    request->phase = TRequest::TPhase::kProbe;
    request->hop = THop{probe.url, probe.verb, probe.body, 0};
  } else {
    request->hop = THop{exchange.url, exchange.verb, exchange.body, 0};
  }
  m_request = std::move(request);
  return true;
}

CURL* TWinHttpClient::NextTransfer() {
  if (!m_request) return nullptr;
  TRequest& request = *m_request;
  if (request.phase == TRequest::TPhase::kProbe) {
    while (!request.probeDone && request.sends < kMaxProbeSends) {
      if (SetUpTransfer(request.probe, request.hop)) return request.curl.get();
      // Not even sent: the probe is over.
      request.probeDone = true;
    }
    if (!request.probeDone) m_errorText = kAuthenticationFailed;
    m_keepBody = true;
    m_statusCode = -1;
    m_body.clear();
    m_bodyCut = false;
    request.phase = TRequest::TPhase::kMain;
    request.hop = THop{request.exchange.url, request.exchange.verb, request.exchange.body, 0};
  }
  if (request.phase == TRequest::TPhase::kMain) {
    if (SetUpTransfer(request.exchange, request.hop)) return request.curl.get();
    request.result = false;
    request.phase = TRequest::TPhase::kOver;
  }
  return nullptr;
}

void TWinHttpClient::EndTransfer(CURLcode result) {
  if (!m_request) return;
  TRequest& request = *m_request;
  if (request.phase == TRequest::TPhase::kProbe) {
    const THopEnd end = EndHop(request.probe, request.hop, result);
    if (end == THopEnd::kAgain) return;  // never for the probe, which follows no redirect
    request.hop = THop{request.probe.url, request.probe.verb, request.probe.body, 0};
    const long status = m_statusCode;
    if (end == THopEnd::kFailed || status == 200) {
      request.probeDone = true;
    } else if (status == 401 || status == 407) {
      ++request.sends;
      long available = 0;
      curl_easy_getinfo(request.curl.get(),
                        status == 401 ? CURLINFO_HTTPAUTH_AVAIL : CURLINFO_PROXYAUTH_AVAIL,
                        &available);
      // No scheme offered: nothing to answer with; the next send asks again.
      // The log-on goes to whoever asked: the server (401) or the proxy (407).
      if (const unsigned long scheme = PreferredScheme(available)) {
        (status == 401 ? m_authScheme : m_proxyAuthScheme) = scheme;
      }
    } else {
      m_errorText = kAuthenticationFailed;
      request.probeDone = true;
    }
    return;
  }
  if (request.phase != TRequest::TPhase::kMain) return;
  const THopEnd end = EndHop(request.exchange, request.hop, result);
  if (end == THopEnd::kAgain) return;
  request.result = end == THopEnd::kAnswered;
  request.phase = TRequest::TPhase::kOver;
  // A probe's "Failed to authenticate" stays even when the main request then succeeds.
  if (request.result && !m_userName.IsEmpty() && (m_statusCode == 401 || m_statusCode == 407)) {
    m_errorText = kAuthenticationFailed;
  }
}

bool TWinHttpClient::EndRequest() {
  const bool result = m_request && m_request->result;
  m_request.reset();
  return result;
}

bool TWinHttpClient::ContinueRequest(const platform::CancelSource* stop,
                                     std::function<void()> ended) {
  if (!m_request) return false;
  if (m_request->transferEnded) {
    m_request->transferEnded = false;
    EndTransfer(m_request->code);
  }
  CURL* curl = NextTransfer();
  if (curl == nullptr) return false;
  TRequest* request = m_request.get();
  platform::CurlTransfers::Shared().Perform(
      curl, stop,
      [request, ended = std::move(ended)](CURLcode code) {
        request->code = code;
        request->transferEnded = true;
        ended();
      });
  return true;
}

bool TWinHttpClient::SetUpTransfer(TExchange& exchange, THop& hop) {
  CURL* c = exchange.curl;
  const std::string& url = hop.url;
  const int verb = hop.verb;
  const TString* body = hop.body;
  m_statusCode = -1;
  m_body.clear();
  m_bodyCut = false;
  m_bodyComplete = false;
  TOrigin origin;
  if (!ParseOrigin(url, &origin)) {
    m_errorText = kRequestFailed;
    return false;
  }
  const bool own = origin == exchange.origin;
  // The handle keeps its share, and so its connections, across the reset.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout.count()));
  if (m_totalTimeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count()));
  }
  // A transfer that receives nothing for the silence time fails.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   std::max<long>(1, static_cast<long>((m_silenceTimeout.count() + 999) / 1000)));
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Orvanta");
  // "<local>": a host name without a dot goes directly. An empty proxy means "direct": the
  // environment's proxy variables do not apply.
  const bool bypass = origin.host.find('.') == std::string::npos;
  curl_easy_setopt(c, CURLOPT_PROXY, bypass ? "" : m_proxy.CStr());
  if (!m_caFile.IsEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.CStr());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  m_tlsAnswered = false;
  if (origin.scheme == "https") {
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &WatchTlsAnswers);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &m_tlsAnswered);
  }
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, exchange.headers.get());
  // Credentials and the client certificate go only to the target itself, never to a
  // redirect elsewhere.
  if (own && !m_userName.IsEmpty() && m_authScheme != 0) {
    curl_easy_setopt(c, CURLOPT_USERNAME, m_userName.CStr());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.CStr());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, m_authScheme);
  }
  // The named proxy that asked for a log-on gets it on every request it carries.
  if (!bypass && !m_proxy.IsEmpty() && !m_userName.IsEmpty() && m_proxyAuthScheme != 0) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, m_userName.CStr());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, m_password.CStr());
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, m_proxyAuthScheme);
  }
  curl_blob certificate{};
  curl_blob key{};
  if (own && exchange.haveCertificate && origin.scheme == "https") {
    certificate = {exchange.certificate.certificatePem.data(),
                   exchange.certificate.certificatePem.size(), CURL_BLOB_COPY};
    key = {exchange.certificate.keyPem.data(), exchange.certificate.keyPem.size(),
           CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certificate);
    curl_easy_setopt(c, CURLOPT_SSLKEYTYPE, "PEM");
    curl_easy_setopt(c, CURLOPT_SSLKEY_BLOB, &key);
  }
  if (verb == kVerbHead) {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (verb == kVerbPost) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    const char* data = body != nullptr ? body->CStr() : "";
    const long length = body != nullptr ? static_cast<long>(body->GetLength()) : 0L;
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, length);
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, data);
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    if (body != nullptr) {
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->GetLength()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body->CStr());
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    }
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TWinHttpClient::WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  EndOnStop(c);
  return true;
}

TWinHttpClient::THopEnd TWinHttpClient::EndHop(TExchange& exchange, THop& hop,
                                               CURLcode result) {
  CURL* c = exchange.curl;
  const std::string& url = hop.url;
  TOrigin origin;
  (void)ParseOrigin(url, &origin);  // parsed once already, as the transfer was set up
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) {
    // No response line arrived.
    curl_off_t connectTime = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
    SetFailureText(result, connectTime > 0);
    return THopEnd::kFailed;
  }
  m_statusCode = static_cast<int>(status);
  // The status arrived; a transfer that broke off afterwards leaves the body incomplete,
  // one ended at the cap keeps what came.
  m_bodyComplete = result == CURLE_OK || (m_bodyCut && result == CURLE_WRITE_ERROR);
  if (m_bodyCut && m_logger) {
    m_logger(TString::Formatted("HTTP response from %s cut off after %zu bytes",
                                url.c_str(), m_maxBodyBytes));
  }
  if (!exchange.redirects || !IsRedirect(status)) return THopEnd::kAnswered;
  char* location = nullptr;
  curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
  TOrigin target;
  // Only http and https are followed, and never from https down to http: such an answer
  // stands as it is.
  if (location == nullptr || !ParseOrigin(location, &target) ||
      (target.scheme != "http" && target.scheme != "https") ||
      (origin.scheme == "https" && target.scheme == "http")) {
    return THopEnd::kAnswered;
  }
  if (hop.index + 1 > kMaxRedirects) {
    m_statusCode = -1;
    m_errorText = kRequestFailed;
    return THopEnd::kFailed;
  }
  hop.url = location;
  ++hop.index;
  if (status != 307 && status != 308 && hop.verb == kVerbPost) {
    hop.verb = 1;
    hop.body = nullptr;
  }
  return THopEnd::kAgain;
}

bool TWinHttpClient::ReadBody(std::string& body) {
  if (m_statusCode < 0 || !m_bodyComplete) {
    m_errorText = kNoResponse;
    return false;
  }
  body = m_body;
  return true;
}

bool TWinHttpClient::ReadResponse(TString& body) {
  std::string bytes;
  if (!ReadBody(bytes)) return false;
  body = TString(std::move(bytes));
  return true;
}

}  // namespace ov
