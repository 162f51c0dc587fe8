// What the libcurl clients share: the process-wide curl start-up (once, before the first
// handle; thread-safe) and an owning handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ov {

struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

inline void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace ov
