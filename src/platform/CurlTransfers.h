// CurlTransfers: performs libcurl transfers with no thread of the caller waiting for them.
// One thread drives every transfer through curl's multi socket interface, on one multi handle
// and an epoll set of its own: a multi handle costs some 40 KiB (its socket hash above all),
// which a request of its own per transfer would hold for the whole wait of a silent host.
// A request's connections stay its own all the same, as with curl_easy_perform, and never
// serve another request: its easy handle keeps them in a connection cache of its own
// (MakeOwnConnections). One process-wide instance (Shared), started with its first transfer;
// thread-safe. A transfer's easy handle is the loop's from Perform until its completion runs,
// then the caller's again.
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

  // A connection cache for one request's easy handle (set as its CURLOPT_SHARE before its
  // first transfer): its connections (and its names' look-ups) are kept there between its
  // transfers and found by no other handle. Null when curl cannot make one. REQUIRES:
  // cleaned up (curl_share_cleanup) after the easy handles that use it.
  static CURLSH* MakeOwnConnections();

  // Performs the transfer set up on `easy` (not in use elsewhere); `done` runs on the loop's
  // thread once it has ended (or at once on this thread when it cannot start), and should be
  // short. `stop` (may be null; must outlive the transfer): its cancel ends the transfer at
  // once.
  void Perform(CURL* easy, const CancelSource* stop, Done done);

  // Transfers under way (for diagnostics and tests).
  std::size_t GetRunningCount() const;

 private:
  class Impl;
  CurlTransfers();
  ~CurlTransfers();
  Impl* m_impl;
};

}  // namespace ov::platform
