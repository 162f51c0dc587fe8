// Reads arbitrary bytes as a syslog datagram (any host may send one): the parser must stay
// inside the bytes, always name a facility and a severity, and keep the codes in range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/TTavrixSyslogServer.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ov::ISyslogServer::TMessage message =
      ov::TTavrixSyslogServer::ParseMessage(bytes, 514, ov::TString("192.0.2.1"), 1000);
  Check(message.priority <= 7);
  Check(message.facility <= 127 * 8 && message.facility % 8 == 0);
  Check(!message.facilityText.IsEmpty() && !message.priorityText.IsEmpty());
  // The text is words, each followed by one blank: never longer than the datagram plus one.
  Check(message.text.View().size() <= size + 1);
  Check(message.text.View().find_first_of("<>") == std::string_view::npos);
  return 0;
}
