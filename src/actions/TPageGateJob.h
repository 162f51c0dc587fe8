// TPageGateJob: a message handed to the PageGate paging server (type 11) for each recipient id.
// Made by TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TPageGateJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 11;

  explicit TPageGateJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString text;
  // PG_HOST as it was when the job was built.
  TString pageGateHost;
  TPtrArray<TString> recipients;
  // No builder sets it.
  TString senderAddress;
};

}  // namespace ov
