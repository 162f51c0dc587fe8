#include "clients/SnmpTrapDecoding.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace ov {

namespace {

// One BER element: tag, and where its contents lie. Lengths of more than four octets are
// refused: nothing in an SNMP datagram comes near that.
struct TBerElement {
  const uint8_t* start = nullptr;  // the tag
  uint8_t tag = 0;
  const uint8_t* contents = nullptr;
  std::size_t length = 0;
};

bool ReadBer(const uint8_t*& at, const uint8_t* end, TBerElement& element) {
  if (end - at < 2) return false;
  element.start = at;
  element.tag = *at++;
  std::size_t length = *at++;
  if (length & 0x80) {
    const std::size_t octets = length & 0x7f;
    if (octets == 0 || octets > 4 || static_cast<std::size_t>(end - at) < octets) return false;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | *at++;
  }
  if (static_cast<std::size_t>(end - at) < length) return false;
  element.contents = at;
  element.length = length;
  at += length;
  return true;
}

constexpr uint8_t kBerSequence = 0x30;
constexpr uint8_t kBerInteger = 0x02;
constexpr uint8_t kBerOctetString = 0x04;
constexpr uint8_t kBerOid = 0x06;
constexpr uint8_t kBerIpAddress = 0x40;
constexpr uint8_t kTrapPdu = 0xA4;
constexpr uint8_t kInformPdu = 0xA6;
constexpr uint8_t kV2TrapPdu = 0xA7;

// Walks the message to the Trap-PDU and its agent-addr: the library's decoder keeps no length
// of that field and would show three octets as a.b.c.0.
bool FindTrapPdu(const uint8_t* data, std::size_t size, TString& community, TBerElement& pdu,
                 std::size_t& agentAddressLength) {
  const uint8_t* at = data;
  TBerElement message;
  if (!ReadBer(at, data + size, message) || message.tag != kBerSequence) return false;
  at = message.contents;
  const uint8_t* end = message.contents + message.length;
  TBerElement version;
  TBerElement communityElement;
  if (!ReadBer(at, end, version) || version.tag != kBerInteger || version.length != 1 ||
      version.contents[0] != 0) {
    return false;  // not version 1
  }
  if (!ReadBer(at, end, communityElement) || communityElement.tag != kBerOctetString) {
    return false;
  }
  if (!ReadBer(at, end, pdu) || pdu.tag != kTrapPdu) return false;
  const uint8_t* inner = pdu.contents;
  const uint8_t* innerEnd = pdu.contents + pdu.length;
  TBerElement enterprise;
  TBerElement agentAddress;
  if (!ReadBer(inner, innerEnd, enterprise) || enterprise.tag != kBerOid) return false;
  if (!ReadBer(inner, innerEnd, agentAddress) || agentAddress.tag != kBerIpAddress) return false;
  agentAddressLength = agentAddress.length;
  const char* text = reinterpret_cast<const char*>(communityElement.contents);
  community = TString(std::string(text, strnlen(text, communityElement.length)));
  return true;
}

}  // namespace

bool IsSnmpV2cNotification(const uint8_t* data, std::size_t size) {
  const uint8_t* at = data;
  TBerElement message;
  if (data == nullptr || !ReadBer(at, data + size, message) || message.tag != kBerSequence) {
    return false;
  }
  at = message.contents;
  const uint8_t* end = message.contents + message.length;
  TBerElement version;
  TBerElement community;
  TBerElement pdu;
  return ReadBer(at, end, version) && version.tag == kBerInteger && version.length == 1 &&
         version.contents[0] == 1 && ReadBer(at, end, community) &&
         community.tag == kBerOctetString && ReadBer(at, end, pdu) &&
         (pdu.tag == kV2TrapPdu || pdu.tag == kInformPdu);
}

void InitSnmpLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    // With no log handler registered the library writes its complaints to standard error.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_EMERG);
    init_snmp("orvanta");
  });
}

TString GenericTrapText(long number) {
  static const char* const kNames[] = {"ColdStart",
                                       "WarmStart",
                                       "LinkDown",
                                       "LinkUp",
                                       "Authentication Failure",
                                       "EGP Neighbor Loss",
                                       "Enterprise specific"};
  if (number >= 0 && number < 7) return TString(kNames[number]);
  return TString::Formatted("%ld", number);
}

TString OidText(const unsigned long* oid, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i != 0) text += '.';
    text += std::to_string(oid[i]);
  }
  return TString(std::move(text));
}

bool SnmpValueText(const variable_list& variable, TString& text) {
  switch (variable.type) {
    case ASN_INTEGER:
      if (variable.val.integer == nullptr) return false;
      text = TString::Formatted("%d", static_cast<int>(*variable.val.integer));
      return true;
    case ASN_COUNTER:
    case ASN_GAUGE:  // also Unsigned32
    case ASN_TIMETICKS:
    case ASN_UINTEGER:  // the older Unsigned32 code, 0x47
      if (variable.val.integer == nullptr) return false;
      text = TString::Formatted("%u", static_cast<unsigned>(*variable.val.integer));
      return true;
    case ASN_COUNTER64:
      if (variable.val.counter64 == nullptr) return false;
      text = TString::Formatted(
          "%llu", (static_cast<unsigned long long>(variable.val.counter64->high & 0xFFFFFFFFu)
                   << 32) |
                      (variable.val.counter64->low & 0xFFFFFFFFu));
      return true;
    case ASN_OCTET_STR: {
      const char* octets = reinterpret_cast<const char*>(variable.val.string);
      text = octets == nullptr ? TString()
                               : TString(std::string(octets, strnlen(octets, variable.val_len)));
      return true;
    }
    case ASN_IPADDRESS:
      if (variable.val.string == nullptr || variable.val_len != 4) {
        text = TString();
      } else {
        const u_char* a = variable.val.string;
        text = TString::Formatted("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
      }
      return true;
    default:
      return false;
  }
}

bool DecodeSnmpTrap(const uint8_t* data, std::size_t size, TSnmpTrap& trap) {
  TString community;
  TBerElement pduElement;
  std::size_t agentAddressLength = 0;
  if (data == nullptr || !FindTrapPdu(data, size, community, pduElement, agentAddressLength)) {
    return false;
  }
  InitSnmpLibrary();
  netsnmp_pdu* pdu = snmp_pdu_create(0);
  if (pdu == nullptr) return false;
  pdu->version = SNMP_VERSION_1;
  // The library's parser takes a writable buffer; it gets a copy of the PDU alone.
  std::vector<u_char> bytes(pduElement.start, pduElement.contents + pduElement.length);
  std::size_t length = bytes.size();
  bool ok = snmp_pdu_parse(pdu, bytes.data(), &length) == 0 && pdu->command == SNMP_MSG_TRAP;
  if (ok) {
    TSnmpTrap decoded;
    decoded.community = community;
    if (agentAddressLength == 4) {
      const u_char* a = pdu->agent_addr;
      decoded.agentAddress = TString::Formatted("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    }
    decoded.genericTrap = GenericTrapText(pdu->trap_type);
    decoded.specificTrap = TString::Formatted("%ld", pdu->specific_type);
    decoded.timeStamp = TString::Formatted("%u", static_cast<unsigned>(pdu->time));
    decoded.enterprise = OidText(pdu->enterprise, pdu->enterprise_length);
    for (const variable_list* v = pdu->variables; v != nullptr; v = v->next_variable) {
      TString value;
      if (!SnmpValueText(*v, value)) value = TString();
      decoded.bindings.emplace_back(OidText(v->name, v->name_length), std::move(value));
    }
    trap = std::move(decoded);
  }
  snmp_free_pdu(pdu);
  return ok;
}

}  // namespace ov
