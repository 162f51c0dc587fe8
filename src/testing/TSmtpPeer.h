// Test helper: a private exim SMTP daemon on a free loopback port (tests/peers/exim) that
// greets with "220 peer.orvanta.test ESMTP ...", accepts mail for anyone and only queues it.
// One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TScriptedPeer.h"

namespace ov {

class TSmtpPeer : public TScriptedPeer {
 public:
  TSmtpPeer();
  uint16_t GetPort() const { return TScriptedPeer::GetPort("smtp"); }
  // The connections the server has accepted so far (counted in its main log), across stops
  // and starts; the start script's readiness probe is one of them.
  int CountConnections() const;
};

}  // namespace ov
