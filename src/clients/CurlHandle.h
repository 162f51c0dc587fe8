// What the libcurl clients share: the process-wide curl start-up (once, before the first
// handle; thread-safe), an owning handle, and the end of a transfer at a stop of its thread's
// waits.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/Cancellation.h"

namespace ov {

struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

inline void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl waits on sockets of its own, which the platform's stop (platform/Cancellation.h)
// cannot reach: a transfer on a thread under a cancelled stop ends at libcurl's next progress
// call instead (about once a second while it waits), with CURLE_ABORTED_BY_CALLBACK.
inline int AbortOnStop(void* /*self*/, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/,
                       curl_off_t /*ultotal*/, curl_off_t /*ulnow*/) {
  return platform::IsCurrentWaitCancelled() ? 1 : 0;
}
inline void EndOnStop(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortOnStop);
}

}  // namespace ov
