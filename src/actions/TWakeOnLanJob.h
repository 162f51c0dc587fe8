// TWakeOnLanJob: wake-on-LAN (type 14): magic packets to a MAC address. The defaults (a second
// apart, five packets) hold only for a job no builder filled; a builder keeps 0 as it is given.
// Made by TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TWakeOnLanJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 14;

  explicit TWakeOnLanJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  // For the log: who asked (the object's address, or the scheduler).
  TString machineName;
  TString macAddress;
  uint32_t delaySeconds = 1;
  uint32_t packetCount = 5;
};

}  // namespace ov
