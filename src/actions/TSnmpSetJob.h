// TSnmpSetJob: an SNMP set (type 17) of one object identifier on a host. Made by
// TActionJobBuilder; owned by the action thread's queue from then on.
#pragma once

#include <cstdint>

#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TSnmpSetJob final : public TActionJob {
 public:
  static constexpr int32_t kType = 17;

  explicit TSnmpSetJob(uint32_t logGroupId) : TActionJob(kType, logGroupId) {}

  TString host;
  TString community;
  TString oid;
  TString value;
  // 1: a 32-bit number; any other value: an octet string.
  uint32_t syntax = 1;
};

}  // namespace ov
