// TNetSendJob: a net-send message (type 13) through a server to a recipient name. Made
// by TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TNetSendJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 13;

  explicit TNetSendJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString server;
  TString recipientName;
  TString message;
};

}  // namespace ov
