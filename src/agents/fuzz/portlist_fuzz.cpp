// Reads arbitrary bytes as a port list of the port scan agent and a query list of the DNS
// agent (both come from an operator's form or a settings file) and checks what the parsers
// promise: ports only from digits, never more than the list limit, and query entries that
// are non-empty pieces of the list without separators.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agents/TDNSPlugin.h"
#include "agents/TTCPPortScanPlugin.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The program's texts end at a NUL, as the form and the settings file hand them over.
  const ov::TString list(text.substr(0, text.find('\0')));
  std::vector<uint32_t> ports;
  ov::TTCPPortScanPlugin::ParsePortList(list, ports);
  Check(ports.size() <= ov::TTCPPortScanPlugin::kMaxListPorts);
  for (uint32_t port : ports) Check(port <= 1000000000);

  for (const std::string& entry : ov::TDNSPlugin::SplitQueryList(list)) {
    Check(!entry.empty());
    Check(entry.find_first_of(",;") == std::string::npos);
    Check(list.Str().find(entry) != std::string::npos);
  }
  return 0;
}
