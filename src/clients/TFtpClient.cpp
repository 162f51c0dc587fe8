#include "clients/TFtpClient.h"

#include <curl/curl.h>

#include <cstring>
#include <string>

#include "clients/CurlHandle.h"
#include "clients/UrlHost.h"
#include "foundation/LineBreaks.h"

namespace ov {

namespace {

// Nothing of a listing is wanted; a body arriving anyway is dropped.
size_t DropBody(char* /*data*/, size_t size, size_t count, void* /*self*/) { return size * count; }

}  // namespace

TFtpClient::TResult TFtpClient::Login(const TString& host, uint16_t port, const TString& userName,
                                      const TString& password,
                                      std::chrono::milliseconds connectTimeout) {
  m_directory = "";
  m_errorText = "";
  if (!IsValidUrlHost(host.View()) || port == 0) {
    m_errorText = "Invalid host address";
    return TResult::kConnectFailed;
  }
  if (HasLineBreakOrNul(userName.View()) || HasLineBreakOrNul(password.View())) {
    m_errorText = "The user name or password holds a line break";
    return TResult::kFailed;
  }
  InitCurlOnce();
  TCurlHandle curl(curl_easy_init());
  if (!curl) {
    m_errorText = "Cannot start the FTP client";
    return TResult::kFailed;
  }
  CURL* c = curl.get();
  const std::string url = "ftp://" + host.Str() + ":" + std::to_string(port) + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, userName.CStr());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.CStr());
  // Active mode: the server opens the data connection to the address of the control one.
  curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
  // Log-on and PWD only: no directory listing, no transfer.
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DropBody);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode result = curl_easy_perform(c);
  switch (result) {
    case CURLE_OK:
      break;
    case CURLE_LOGIN_DENIED:
      m_errorText = "Incorrect username or password";
      return TResult::kLoginDenied;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      m_errorText = error[0] != '\0' ? error : curl_easy_strerror(result);
      return TResult::kConnectFailed;
    default:
      m_errorText = error[0] != '\0' ? error : curl_easy_strerror(result);
      return TResult::kFailed;
  }
  const char* path = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || path == nullptr) {
    m_errorText = "The server did not tell its current directory";
    return TResult::kFailed;
  }
  m_directory = path;
  return TResult::kOk;
}

}  // namespace ov
