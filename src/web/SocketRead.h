// The request reader of a connection: takes the next complete request off the front of the
// connection's pending bytes. Pure function of its inputs (no socket), so it can be fuzzed;
// the connection thread feeds it what it receives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "web/THttpRequest.h"

namespace ov {

class SocketRead {
 public:
  enum class TResult {
    kNeedMore,     // no complete request yet; the bytes stay for the next chunk
    kRequest,      // `request` holds the next request; its bytes were removed
    kBadRequest,   // malformed: answer 400 and close (the stream cannot be resynchronised)
    kTooLarge,     // header block or body over the limits: answer 413 and close
    kUnsupported,  // a transfer coding we cannot frame: answer 501 and close
  };

  // The largest body a request may carry, decided from its header block before the body is
  // read; without one THttpRequest::kMaxBody holds.
  using TBodyLimit = std::function<size_t(const THttpRequest&)>;

  // REQUIRES: `request` may hold anything; it is overwritten.
  static TResult TakeRequest(std::string* pending, THttpRequest* request,
                             const TBodyLimit& bodyLimit = {});
};

}  // namespace ov
