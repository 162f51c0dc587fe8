// TSnmpTrap: one SNMP version-1 trap as the trap collector stored it, handed out to the trap
// agent. A plain value; copies go between threads under the store's lock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/TString.h"

namespace ov {

struct TSnmpTrap {
  // The trap's agent-addr field as "a.b.c.d"; empty when it is not four octets long.
  TString agentAddress;
  TString community;
  // Seconds since 1970-01-01 UTC, when the collector read the trap.
  uint32_t receiveTime = 0;
  // "ColdStart" ... "Enterprise specific", or the number as text.
  TString genericTrap;
  TString specificTrap;
  // The trap's time ticks.
  TString timeStamp;
  // Dotted decimal without a leading ".".
  TString enterprise;
  // Where the datagram came from, "a.b.c.d"; empty for anything but IPv4.
  TString sourceAddress;
  // {OID (dotted decimal, no leading "."), value text}, in the order of the trap.
  std::vector<std::pair<TString, TString>> bindings;
};

using TSnmpTrapArray = std::vector<TSnmpTrap>;

}  // namespace ov
