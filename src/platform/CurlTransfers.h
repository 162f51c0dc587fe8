// CurlTransfers: performs libcurl transfers with no thread of the caller waiting for them.
// One thread drives every transfer through curl's multi socket interface on an epoll set of
// its own. Each transfer comes with its caller's multi handle (a request's own, kept across
// its transfers: its connections stay its own, as with curl_easy_perform, and never serve
// another request). One process-wide instance (Shared), started with its first transfer;
// thread-safe. A transfer's multi and easy handles are the loop's from Perform until its
// completion runs, then the caller's again.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <functional>

namespace ov::platform {

class CancelSource;

class CurlTransfers {
 public:
  // The outcome of a transfer: curl's code (CURLE_ABORTED_BY_CALLBACK once its stop was
  // cancelled, or when the loop cannot run).
  using Done = std::function<void(CURLcode)>;

  static CurlTransfers& Shared();

  // Performs the transfer set up on `easy` within `multi` (neither in use elsewhere); `done`
  // runs on the loop's thread once it has ended (or at once on this thread when it cannot
  // start), and should be short. `stop` (may be null; must outlive the transfer): its cancel
  // ends the transfer at once.
  void Perform(CURLM* multi, CURL* easy, const CancelSource* stop, Done done);

  // Transfers under way (for diagnostics and tests).
  std::size_t GetRunningCount() const;

 private:
  class Impl;
  CurlTransfers();
  ~CurlTransfers();
  Impl* m_impl;
};

}  // namespace ov::platform
