// Test helper: a private slapd on a free loopback port (tests/peers/slapd) with the directory
// dc=example,dc=test. The test user's password is stored in clear, so slapd checks the SASL
// password mechanisms itself; GetHashedUser has the same password stored {SSHA}-hashed. The
// SASL realm is GetRealm. GetLog is slapd's operations log so far. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "testing/TScriptedPeer.h"

namespace ov {

class TSlapdPeer : public TScriptedPeer {
 public:
  explicit TSlapdPeer(const std::string& user = "ovtest",
                      const std::string& password = "ldap-Secret1");
  uint16_t GetPort() const { return TScriptedPeer::GetPort("ldap"); }
  static const char* GetRealm() { return "example.test"; }
  static const char* GetHashedUser() { return "hashed"; }
  std::string GetLog() const;
};

}  // namespace ov
