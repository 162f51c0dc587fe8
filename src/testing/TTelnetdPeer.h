// Test helper: a private Telnet server on a free loopback port (tests/peers/telnetd):
// inetutils' telnetd with /bin/login, which accepts the test user (shell bash, home in the
// work folder). It opens with option negotiation, then prompts "login: " and "Password: ".
// One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TScriptedPeer.h"

namespace ov {

class TTelnetdPeer : public TScriptedPeer {
 public:
  // REQUIRES: user and password free of CR, LF, NUL and ':'.
  explicit TTelnetdPeer(const std::string& user = "ovtest",
                        const std::string& password = "tel-Secret1");
  uint16_t GetPort() const { return TScriptedPeer::GetPort("telnet"); }
};

}  // namespace ov
