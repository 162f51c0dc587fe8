// Decoding of one SNMP version-1 trap datagram into a TSnmpTrap, and the texts both the
// manager's reads and the trap collector give values and object identifiers. Stateless;
// callable from any thread once the SNMP library is initialised (TSnmpManager does that).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/TSnmpTrap.h"
#include "foundation/TString.h"

struct variable_list;

namespace ov {

// Fills every field but the receive time and the source address from a datagram; false
// (trap untouched) for anything but a well-formed version-1 Trap-PDU.
bool DecodeSnmpTrap(const uint8_t* data, std::size_t size, TSnmpTrap& trap);

// True for a well-formed SNMP v2c notification (an SNMPv2-Trap or an InformRequest): what the
// collector does not take, but counts and names in the log.
bool IsSnmpV2cNotification(const uint8_t* data, std::size_t size);

// The name of a version-1 generic trap number ("ColdStart" ... "Enterprise specific"),
// otherwise the number.
TString GenericTrapText(long number);

// Dotted decimal without a leading ".": the form the MIB tree stores.
TString OidText(const unsigned long* oid, std::size_t length);

// The text of a value: INTEGER "%d"; Counter32, Gauge32, TimeTicks and Unsigned32 "%u";
// Counter64 "%llu"; OCTET STRING up to its first zero byte; IpAddress dotted. False for any
// other type.
bool SnmpValueText(const variable_list& variable, TString& text);

// The SNMP library once per process, quietly: no MIB warnings or log lines on standard
// error, no state files written.
void InitSnmpLibrary();

}  // namespace ov
