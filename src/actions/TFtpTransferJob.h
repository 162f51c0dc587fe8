// TFtpTransferJob: an FTP upload (type 16) of the report delivery: each part's file name is the
// remote file name, its data the file's content. The host may carry a remote folder after a "/" or
// "\". Made by TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "core/TMailPart.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TFtpTransferJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 16;

  explicit TFtpTransferJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString host;
  TString user;
  // Never logged.
  TString password;
  TMailPartArray files;
  uint32_t port = 21;
};

}  // namespace ov
