// TMailJob: a mail (type 1): one message to every address in turn. The mail executor reads it on
// the action thread. Made by TActionJobBuilder; owned by the action thread's queue from
// then on.
#pragma once

#include <cstdint>

#include "core/TMailPart.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TMailJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 1;

  explicit TMailJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString subject;
  TString body;
  // Empty: the SMTP client's default, plain text.
  TString contentType;
  TPtrArray<TString> addresses;
  TMailPartArray attachments;
};

}  // namespace ov
