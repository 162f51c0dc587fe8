// TSmsJob: an SMS (type 2) to each phone number in turn. The PIN is the one configured when the job
// was built, so a later change of the setting does not reach a job already queued. Made
// by TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TSmsJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 2;

  explicit TSmsJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString text;
  // MISC_GSMPIN as it was when the job was built. Never logged.
  TString pin;
  TPtrArray<TString> numbers;
};

}  // namespace ov
