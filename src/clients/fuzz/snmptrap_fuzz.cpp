// Reads arbitrary bytes as a datagram on the trap port (anyone may send one): the decoder
// must stay inside the bytes and give texts without a leading "." in every OID.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clients/SnmpTrapDecoding.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read one byte past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  // What is not a v1 trap is looked at once more for a v2c notification; never both.
  const bool v2c = ov::IsSnmpV2cNotification(bytes.data(), bytes.size());
  ov::TSnmpTrap trap;
  if (ov::DecodeSnmpTrap(bytes.data(), bytes.size(), trap)) {
    Check(!v2c);
    Check(!trap.genericTrap.IsEmpty());
    Check(trap.enterprise.View().substr(0, 1) != ".");
    for (const auto& binding : trap.bindings) Check(binding.first.View().substr(0, 1) != ".");
  }
  return 0;
}
