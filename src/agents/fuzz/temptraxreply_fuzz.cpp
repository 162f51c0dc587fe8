// Reads arbitrary bytes as a temperature device's reply, over the network and over a serial
// line, and checks what the splitters promise: fields without a separator, lines neither
// empty nor holding CR or LF, and none from the battery line on; each reading converts to a
// float without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agents/TTempTraxPlugin.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The agent's buffer ends the text at the first NUL.
  const ov::TString reply(bytes.substr(0, bytes.find('\0')));
  ov::TPtrArray<ov::TString> fields;
  ov::TTempTraxPlugin::SplitNetworkReply(reply, fields);
  for (const ov::TString& field : fields) {
    Check(field.Str().find('|') == std::string::npos);
    (void)ov::TTempTraxPlugin::ReadingToCelsius(field);
  }
  ov::TPtrArray<ov::TString> lines;
  ov::TTempTraxPlugin::SplitSerialReply(reply, lines);
  for (const ov::TString& line : lines) {
    Check(!line.IsEmpty());
    Check(line.Str().find_first_of("\r\n") == std::string::npos);
    Check(line.Str().find("Bat") == std::string::npos);
    (void)ov::TTempTraxPlugin::ReadingToCelsius(line);
  }
  return 0;
}
