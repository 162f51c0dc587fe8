// THttpRequestJob: an HTTP request (type 19), GET or POST, optionally through a proxy. Made by
// TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class THttpRequestJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 19;

  explicit THttpRequestJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  // 0: the scheme's default port. Held wider than a port so that a stored value above 65535
  // reaches the executor, which refuses it, instead of being folded onto another port.
  uint32_t port = 0;
  uint32_t proxyPort = 0;
  // 2: POST; any other value: GET.
  uint32_t requestType = 0;
  // name=value lines.
  TString parameters;
  TString url;
  TString user;
  TString proxyHost;
  // Never logged.
  TString password;
  uint8_t https = 0;
};

}  // namespace ov
