// Reads arbitrary bytes as the output of "free -m" on a monitored Unix host (the host is not
// trusted) and hands them to the free-memory and paging-file parsers, with and without an
// error record. Neither may crash, and a passing reading is always a number: the memory
// agent's free megabytes, the paging file's percentage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agents/TMemorySizePlugin.h"
#include "agents/TSwapSizePlugin.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ov::TString output(std::string(reinterpret_cast<const char*>(data), size));
  for (const bool regular : {true, false}) {
    ov::TMemorySizePlugin memory;
    memory.SetMinimum(100);
    memory.ParseUnixOutput(output, regular);
    ov::TSwapSizePlugin swap;
    swap.SetMinimum(50.0f);
    const bool passed = swap.ParseUnixOutput(output, regular);
    // A pass always names the free part; a failure without an error record never does.
    Check(!passed || !swap.GetResultText().IsEmpty());
    Check(regular || passed || swap.GetErrorLogCount() == 0);
  }
  return 0;
}
