// TServiceControlJob: stop, start, pause, continue or restart a service (types 7, 8, 9, 10, 15: the
// job's type says which). Made by TActionJobBuilder; owned by the action thread's queue
// from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TServiceControlJob final : public TActionJob {
 public:
  // REQUIRES: type is 7, 8, 9, 10 or 15.
  TServiceControlJob(int32_t type, uint32_t logGroupId) : TActionJob(type, logGroupId) {}

  TString host;
  TString serviceName;
};

}  // namespace ov
