// Test helper: a private news server on a free loopback port (tests/peers/nnrpd): inn2's
// nnrpd as a standalone daemon over an empty news tree of its own, greeting readers from
// 127.0.0.1 with "200" (reading and posting allowed). No log-in. One thread.
#pragma once

#include <cstdint>

#include "testing/TScriptedPeer.h"

namespace ov {

class TNnrpdPeer : public TScriptedPeer {
 public:
  TNnrpdPeer();
  uint16_t GetPort() const { return TScriptedPeer::GetPort("nntp"); }
};

}  // namespace ov
