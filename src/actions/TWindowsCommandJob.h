// TWindowsCommandJob: a local command (type 3): a program and its argument vector, started without
// a shell, so every argument reaches the program as it is, blanks and quotes included. Made by
// TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TWindowsCommandJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 3;

  explicit TWindowsCommandJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString command;
  TPtrArray<TString> arguments;
};

}  // namespace ov
