// TClearEventLogJob: clears an event log of a host (type 12), saving it into the backup file first
// when one is named. Made by TActionJobBuilder; owned by the action thread's queue from
// then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TClearEventLogJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 12;

  explicit TClearEventLogJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString host;
  TString logName;
  TString backupFileName;
};

}  // namespace ov
