#include "clients/TFtpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "clients/CurlHandle.h"
#include "clients/UrlHost.h"
#include "foundation/Escaping.h"
#include "foundation/LineBreaks.h"

namespace ov {

namespace {

// Nothing of a listing is wanted; a body arriving anyway is dropped.
size_t DropBody(char* /*data*/, size_t size, size_t count, void* /*self*/) { return size * count; }

// The bytes of the file being stored, handed to libcurl piece by piece.
struct TReadState {
  const std::vector<uint8_t>* data = nullptr;
  size_t offset = 0;
};

size_t ReadFile(char* buffer, size_t size, size_t count, void* self) {
  auto* state = static_cast<TReadState*>(self);
  const size_t left = state->data->size() - state->offset;
  const size_t length = std::min(left, size * count);
  if (length != 0) std::memcpy(buffer, state->data->data() + state->offset, length);
  state->offset += length;
  return length;
}

// Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int AskAbort(void* self, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/, curl_off_t /*ultotal*/,
             curl_off_t /*ulnow*/) {
  const auto* abort = static_cast<const std::function<bool()>*>(self);
  return (*abort && (*abort)()) ? 1 : 0;
}

// What follows the last "/" or "\": a stored record never names a file outside the folder
// the server puts us in.
std::string_view BaseName(std::string_view name) {
  const size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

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
  EndOnStop(c);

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

namespace ov {

TFtpClient::TUploadResult TFtpClient::Upload(const TString& host, uint16_t port,
                                             const TString& userName, const TString& password,
                                             const TString& directory,
                                             const std::vector<TUploadFile>& files,
                                             const std::function<bool()>& abort,
                                             std::chrono::milliseconds connectTimeout) {
  m_errorText = "";
  if (!IsValidUrlHost(host.View()) || port == 0) {
    m_errorText = "Invalid host address";
    return TUploadResult::kFailed;
  }
  if (HasLineBreakOrNul(userName.View()) || HasLineBreakOrNul(password.View())) {
    m_errorText = "The user name or password holds a line break";
    return TUploadResult::kFailed;
  }
  // A line break would end the CWD or STOR command and start another one.
  if (HasLineBreakOrNul(directory.View())) {
    m_errorText = "The directory holds a line break";
    return TUploadResult::kInvalidDirectory;
  }
  InitCurlOnce();
  TCurlHandle curl(curl_easy_init());
  if (!curl) {
    m_errorText = "Cannot start the FTP client";
    return TUploadResult::kFailed;
  }
  CURL* c = curl.get();
  // The directory is one path segment: a "/" inside it reaches the server within one CWD.
  const std::string base = "ftp://" + host.Str() + ":" + std::to_string(port) + "/" +
                           (directory.IsEmpty() ? std::string()
                                                : UrlEncodeValue(directory.View()).Str() + "/");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_USERNAME, userName.CStr());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.CStr());
  curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DropBody);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &AskAbort);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const auto failure = [&](CURLcode result) {
    m_errorText = error[0] != '\0' ? error : curl_easy_strerror(result);
  };

  // Log-on and the change of directory first, so that a wrong directory sends nothing.
  curl_easy_setopt(c, CURLOPT_URL, base.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    failure(result);
    return result == CURLE_REMOTE_ACCESS_DENIED && !directory.IsEmpty()
               ? TUploadResult::kInvalidDirectory
               : TUploadResult::kFailed;
  }
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFile);
  for (const TUploadFile& file : files) {
    const std::string_view name = BaseName(file.name.View());
    if (name.empty() || file.data == nullptr || HasLineBreakOrNul(name)) {
      m_errorText = "Invalid remote file name";
      return TUploadResult::kFailed;
    }
    const std::string url = base + UrlEncodeValue(name).Str();
    TReadState state{file.data, 0};
    error[0] = '\0';
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.data->size()));
    result = curl_easy_perform(c);
    if (result != CURLE_OK) {
      failure(result);
      return TUploadResult::kFailed;
    }
  }
  return TUploadResult::kSent;
}

}  // namespace ov
