#include "clients/TWinHttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "clients/CurlHandle.h"
#include "clients/UrlHost.h"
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

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The path part of the request URL, rooted: bytes a URL may not hold are percent-encoded, so
// a path cannot carry a second request line or a header.
std::string RequestPath(std::string_view path) {
  std::string out;
  if (path.empty() || path.front() != '/') out += '/';
  return out + UrlEncodePath(path);
}

}  // namespace

TWinHttpClient::TWinHttpClient() { InitCurlOnce(); }

TWinHttpClient::~TWinHttpClient() = default;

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

std::size_t TWinHttpClient::WriteBody(char* data, std::size_t size, std::size_t count,
                                      void* self) {
  auto* client = static_cast<TWinHttpClient*>(self);
  const std::size_t bytes = size * count;
  if (client->m_body.size() + bytes > kMaxBodyBytes) {
    client->m_bodyTooLong = true;
    return 0;  // ends the transfer
  }
  client->m_body.append(data, bytes);
  return bytes;
}

bool TWinHttpClient::SendRequest(int kind, const TString& path) {
  return SendRequest(kind, path, false, nullptr);
}

bool TWinHttpClient::SendRequest(int verb, const TString& path, bool secure,
                                 const TString* body) {
  m_statusCode = -1;
  m_body.clear();
  m_bodyComplete = false;
  m_bodyTooLong = false;
  if (!m_connected) {
    m_errorText = kCannotConnect;
    return false;
  }
  TCurlHandle curl(curl_easy_init());
  if (!curl) {
    m_errorText = kCannotConnect;
    return false;
  }
  CURL* c = curl.get();
  const std::string url = std::string(secure ? "https://" : "http://") + m_host.Str() + ":" +
                          std::to_string(m_port) + RequestPath(path.View());
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Orvanta");
  // An empty proxy means "direct": the environment's proxy variables do not apply.
  curl_easy_setopt(c, CURLOPT_PROXY, m_proxy.CStr());
  if (!m_proxy.IsEmpty()) curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // The response is fetched fresh, not from a cache on the way. (Appending to a list returns
  // its head.)
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Pragma: no-cache"));
  if (headers) (void)curl_slist_append(headers.get(), "Cache-Control: no-cache");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (!m_userName.IsEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, m_userName.CStr());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_password.CStr());
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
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

  const CURLcode result = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) {
    // No response line arrived.
    switch (result) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_CONNECT:
        m_errorText = kCannotConnect;
        break;
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CONNECT_ERROR:
        m_errorText = kCertificateErrors;
        break;
      case CURLE_SEND_ERROR:
        m_errorText = kRequestFailed;
        break;
      default:
        m_errorText = kNoResponse;
    }
    return false;
  }
  m_statusCode = static_cast<int>(status);
  // The status arrived; a transfer that broke off afterwards leaves the body incomplete.
  m_bodyComplete = result == CURLE_OK && !m_bodyTooLong;
  if (!m_userName.IsEmpty() && (status == 401 || status == 407)) {
    m_errorText = kAuthenticationFailed;
  }
  return true;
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
