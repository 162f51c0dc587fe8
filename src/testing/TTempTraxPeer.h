// Test helper: a serial temperature device simulator of our own (tests/peers/temptrax) on one
// end of a socat pseudo-terminal pair; the other end (GetDevice) is what the server opens as
// its COM port. Two line feeds ask it for its readings; it answers with the reply the test
// set (reading lines, then a battery line), or stays silent while none is set. One thread.
#pragma once

#include <string>
#include <vector>

#include "testing/TScriptedPeer.h"

namespace ov {

class TTempTraxPeer : public TScriptedPeer {
 public:
  TTempTraxPeer();

  // The server's end of the pair, for init.cfg's com1.
  std::string GetDevice() const { return GetSocketFile("com1"); }
  // The lines the device answers with from the next request on.
  void SetReply(const std::vector<std::string>& lines);
  // No answer from the next request on.
  void SetSilent();
};

}  // namespace ov
