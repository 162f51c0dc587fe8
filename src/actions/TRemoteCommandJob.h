// TRemoteCommandJob: a command run on another host (type 4) over SSH2, or Telnet when the flag is
// set. The builder has already put the protocol's port in place of 0. Made by
// TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TRemoteCommandJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 4;

  explicit TRemoteCommandJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString commandLine;
  TString host;
  uint32_t port = 22;
  TString user;
  // Never logged.
  TString password;
  // 1: Telnet, 0: SSH2.
  uint8_t telnet = 0;
};

}  // namespace ov
