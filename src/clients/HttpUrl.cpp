#include "clients/HttpUrl.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "clients/UrlHost.h"

namespace ov {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

bool GetPart(CURLU* url, CURLUPart part, unsigned flags, std::string* out) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return false;
  *out = text;
  curl_free(text);
  return true;
}

}  // namespace

bool ResolveHttpTarget(std::string_view base, std::string_view reference, THttpTarget* target) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return false;
  const std::string baseText(base);
  const std::string referenceText(reference);
  // A reference with a byte no URL holds (a line break) is refused rather than repaired.
  if (referenceText.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK) return false;
  // Setting a URL on a handle that holds one resolves it against that one.
  if (curl_url_set(url.get(), CURLUPART_URL, referenceText.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK) {
    return false;
  }
  std::string scheme, host, port, path, query;
  if (!GetPart(url.get(), CURLUPART_SCHEME, 0, &scheme) ||
      !GetPart(url.get(), CURLUPART_HOST, 0, &host) ||
      !GetPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, &port) ||
      !GetPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE, &path)) {
    return false;
  }
  if (scheme != "http" && scheme != "https") return false;
  if (!IsValidUrlHost(host)) return false;
  const long number = std::strtol(port.c_str(), nullptr, 10);
  if (number <= 0 || number > 65535) return false;
  target->secure = scheme == "https";
  target->host = TString(host);
  target->port = static_cast<uint32_t>(number);
  if (GetPart(url.get(), CURLUPART_QUERY, CURLU_URLDECODE, &query)) path += "?" + query;
  target->path = TString(path);
  return true;
}

}  // namespace ov
