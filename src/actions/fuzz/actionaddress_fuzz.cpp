// Hands arbitrary bytes to the shaping of the network actions' stored texts: the HTTP
// address and its name=value lines, the SNMP set number and the wake-on-LAN MAC text. An
// accepted address must leave a host without "/" and a port in 1-65535; the request data
// never holds a line break; a packet is always 6 x 0xFF and 16 equal copies of the MAC.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "actions/TNetworkJobExecutor.h"
#include "actions/TWakeonlanThread.h"
#include "foundation/TString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ov::TString value(text);
  for (const bool https : {false, true}) {
    for (const uint32_t port : {0u, 8080u}) {
      ov::TNetworkJobExecutor::THttpTarget target;
      if (ov::TNetworkJobExecutor::ParseHttpTarget(value, https, port, target)) {
        if (target.host.Str().empty() || target.host.Str().find('/') != std::string::npos ||
            target.port == 0) {
          std::abort();
        }
      }
    }
  }
  if (ov::TNetworkJobExecutor::BuildRequestData(value).View().find('\n') !=
      std::string_view::npos) {
    std::abort();
  }
  int32_t number = 0;
  (void)ov::TNetworkJobExecutor::ParseSetNumber(text, number);
  const ov::TWakeonlanThread::TPacket packet = ov::TWakeonlanThread::BuildMagicPacket(value);
  for (size_t i = 0; i < 6; ++i) {
    if (packet[i] != 0xFF) std::abort();
  }
  for (size_t i = 12; i < packet.size(); ++i) {
    if (packet[i] != packet[i - 6]) std::abort();
  }
  return 0;
}
