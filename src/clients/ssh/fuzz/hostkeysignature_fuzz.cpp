// Checks arbitrary host-key and signature blobs (they come from the server): the input is
// split at its first two bytes into key blob, message and signature blob. A blob that ends
// early is the only error allowed out; anything else escaping, or a crash, is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clients/ssh/HostKey.h"
#include "clients/ssh/SshError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t keyEnd = std::min<std::size_t>(input.size(), data[0] * 4);
  const std::size_t messageEnd = std::min<std::size_t>(input.size(), keyEnd + data[1]);
  try {
    ov::SSH::VerifyHostKeySignature(input.substr(0, keyEnd),
                                    input.substr(keyEnd, messageEnd - keyEnd),
                                    input.substr(messageEnd));
  } catch (const ov::SSH::CauseToDisconnect& e) {
    if (e.Description() != "unexpected end of packet") __builtin_trap();
  }
  return 0;
}
