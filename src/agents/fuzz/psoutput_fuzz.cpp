// Reads arbitrary bytes as the output of "ps -e -f" on a monitored Unix host (the host is not
// trusted) and hands them to the process agent's parser, with and without an error record.
// It may not crash; a failure always says which process is missing, and a failure without an
// error record leaves the error record alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agents/TProcessPlugin.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ov::TString output(std::string(reinterpret_cast<const char*>(data), size));
  for (const bool regular : {true, false}) {
    ov::TProcessPlugin process;
    process.SetUnixProcessName("sleep");
    const bool passed = process.ParseUnixOutput(output, regular);
    Check(passed || !process.GetResultText().IsEmpty());
    Check(regular || process.GetErrorLogCount() == 0);
  }
  return 0;
}
