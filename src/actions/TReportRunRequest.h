// TReportRunRequest: one report run waiting in the scheduler's queue until the scheduler
// starts it: the report, who gets it by mail, and where copies and uploads go. A plain value,
// copied whole when it is queued; guarded by the manager's scheduler lock with the queue.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

struct TReportRunRequest {
  // Never 0 in the queue.
  std::uint32_t reportId = 0;
  // Mail addresses; may be empty.
  TPtrArray<TString> recipients;
  // Empty: no upload.
  TString ftpHost;
  TString ftpUser;
  TString ftpPassword;
  std::uint16_t ftpPort = 21;
  // Empty: no copy.
  TString outputDirectory;
};

}  // namespace ov
