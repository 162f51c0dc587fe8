// Test helper: a private SNMP agent on a free loopback UDP port (tests/peers/snmpd): Debian's
// snmpd with a read-only and a read-write community for 127.0.0.1, and a pass script that
// serves .1.3.6.1.4.1.55555.1.0 as the octets "abc", zero, "def" and the values the test sets
// with SetValue; a SET of SetOid(n) is accepted and recorded (GetSets). It sees the network of the thread that made it (a TNetworkLab's, say).
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/TScriptedPeer.h"

namespace ov {

class TSnmpdPeer : public TScriptedPeer {
 public:
  // REQUIRES: communities of letters and digits. port 0: a free one; a fixed port (161 in a
  // TNetworkLab, where agents find it at a host's address) is taken as it is.
  explicit TSnmpdPeer(const std::string& readOnlyCommunity = "orvread",
                      const std::string& readWriteCommunity = "orvwrite", uint16_t port = 0);
  // Serves `value` of snmpd's pass type `type` ("integer", "octet", "ipaddress", "counter",
  // "gauge", "timeticks", "objectid") as ValueOid(n) from the next request on.
  void SetValue(int n, const std::string& type, const std::string& value);
  // ".1.3.6.1.4.1.55555.2.<n>.0".
  static std::string ValueOid(int n);
  // ".1.3.6.1.4.1.55555.3.<n>.0": writable, each SET recorded.
  static std::string SetOid(int n);
  // The SETs received so far, one "<oid> <type> <value>" line each, as snmpd handed them on
  // ("<oid> integer 42", "<oid> string \"abc\"").
  std::vector<std::string> GetSets() const;
  uint16_t GetPort() const { return TScriptedPeer::GetPort("snmp"); }
  // "127.0.0.1:<port>", what a manager opens.
  std::string GetAddress() const { return "127.0.0.1:" + std::to_string(GetPort()); }

 private:
  std::string m_readOnlyCommunity;
};

}  // namespace ov
