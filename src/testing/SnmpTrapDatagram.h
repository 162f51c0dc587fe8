// Test helper: the bytes of SNMP trap datagrams built by hand, so that tests and benchmarks
// can send what a real sender never would (a 3-octet agent address, an unknown generic
// number) as well as ordinary traps. Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

struct TTrapBinding {
  std::vector<uint32_t> oid;
  uint8_t type = 0x02;     // INTEGER, OCTET STRING 0x04, IpAddress 0x40, 0x41-0x43, 0x47...
  int64_t number = 0;      // for the number types
  std::string octets;      // for OCTET STRING, IpAddress and OBJECT IDENTIFIER's raw bytes
};

inline std::vector<uint8_t> BerElement(uint8_t tag, const std::vector<uint8_t>& contents) {
  std::vector<uint8_t> out{tag};
  const std::size_t length = contents.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else if (length <= 0xff) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(length));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// Two's complement, shortest form; unsigned types keep a leading zero octet when needed.
inline std::vector<uint8_t> BerNumber(uint8_t tag, int64_t value) {
  std::vector<uint8_t> octets;
  do {
    octets.insert(octets.begin(), static_cast<uint8_t>(value & 0xff));
    value >>= 8;
  } while (!((value == 0 && !(octets.front() & 0x80)) || (value == -1 && (octets.front() & 0x80))));
  return BerElement(tag, octets);
}

inline std::vector<uint8_t> BerOid(const std::vector<uint32_t>& oid) {
  std::vector<uint8_t> octets;
  auto put = [&octets](uint32_t sub) {
    std::vector<uint8_t> part{static_cast<uint8_t>(sub & 0x7f)};
    while ((sub >>= 7) != 0) part.insert(part.begin(), static_cast<uint8_t>(0x80 | (sub & 0x7f)));
    octets.insert(octets.end(), part.begin(), part.end());
  };
  if (oid.size() >= 2) put(oid[0] * 40 + oid[1]);
  for (std::size_t i = 2; i < oid.size(); ++i) put(oid[i]);
  return BerElement(0x06, octets);
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline std::vector<uint8_t> BerBindings(const std::vector<TTrapBinding>& bindings) {
  std::vector<uint8_t> list;
  for (const TTrapBinding& binding : bindings) {
    std::vector<uint8_t> value;
    if (binding.type == 0x04 || binding.type == 0x40) {
      value = BerElement(binding.type, std::vector<uint8_t>(binding.octets.begin(),
                                                            binding.octets.end()));
    } else if (binding.type == 0x05) {
      value = BerElement(0x05, {});
    } else {
      value = BerNumber(binding.type, binding.number);
    }
    const std::vector<uint8_t> entry = BerElement(0x30, Concat({BerOid(binding.oid), value}));
    list.insert(list.end(), entry.begin(), entry.end());
  }
  return BerElement(0x30, list);
}

// A version-1 Trap-PDU message.
inline std::vector<uint8_t> SnmpV1Trap(const std::string& community,
                                       const std::vector<uint32_t>& enterprise,
                                       const std::string& agentAddress, int generic,
                                       int specific, uint32_t timeTicks,
                                       const std::vector<TTrapBinding>& bindings) {
  const std::vector<uint8_t> pdu = BerElement(
      0xA4, Concat({BerOid(enterprise),
                    BerElement(0x40, std::vector<uint8_t>(agentAddress.begin(), agentAddress.end())),
                    BerNumber(0x02, generic), BerNumber(0x02, specific),
                    BerNumber(0x43, timeTicks), BerBindings(bindings)}));
  return BerElement(
      0x30, Concat({BerNumber(0x02, 0),
                    BerElement(0x04, std::vector<uint8_t>(community.begin(), community.end())),
                    pdu}));
}

// A version-2c SNMPv2-Trap-PDU message.
inline std::vector<uint8_t> SnmpV2cTrap(const std::string& community,
                                        const std::vector<TTrapBinding>& bindings) {
  const std::vector<uint8_t> pdu =
      BerElement(0xA7, Concat({BerNumber(0x02, 1234), BerNumber(0x02, 0), BerNumber(0x02, 0),
                               BerBindings(bindings)}));
  return BerElement(
      0x30, Concat({BerNumber(0x02, 1),
                    BerElement(0x04, std::vector<uint8_t>(community.begin(), community.end())),
                    pdu}));
}

}  // namespace ov
