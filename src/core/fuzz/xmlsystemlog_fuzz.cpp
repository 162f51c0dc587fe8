// Reads arbitrary bytes as a system log file (files in the log folder come from older versions,
// crashes and other programs), and checks that escaping leaves no markup character raw and that
// decoded text survives another round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/TXmlSystemLog.h"
#include "foundation/Escaping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ov::TRefPtr<ov::TLogEntry>> items;
  const std::time_t from = 0;
  const std::time_t to = 4102444800;  // 2100-01-01
  ov::TXmlSystemLog::ParseLogText(text, &from, &to, &items);
  items.clear();
  ov::TXmlSystemLog::ParseLogText(text, nullptr, nullptr, &items);

  const ov::TString escaped = ov::EscapeLogText(text);
  if (escaped.View().find_first_of("<>\"") != std::string_view::npos) __builtin_trap();
  const ov::TString decoded = ov::DecodeLogText(escaped.View());
  // What was decoded is plain valid text: escaping and decoding it again gives it back.
  const ov::TString again = ov::EscapeLogText(decoded.View());
  if (ov::DecodeLogText(again.View()).View() != decoded.View()) __builtin_trap();
  return 0;
}
