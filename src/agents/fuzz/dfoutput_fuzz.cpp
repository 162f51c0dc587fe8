// Reads arbitrary bytes as the output of "df -k" on a monitored Unix host (the host is not
// trusted) and hands them to the disk agent's parser, with and without an error record, and
// to the disk list. Neither may crash; a reading always leaves a result text, and every
// listed disk is a non-empty first column.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agents/TDiskSizePlugin.h"
#include "foundation/TString.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ov::TString output(std::string(reinterpret_cast<const char*>(data), size));
  for (const bool regular : {true, false}) {
    ov::TDiskSizePlugin disk;
    disk.SetUnixDisk("/dev/sda1");
    disk.SetMinimum(1024);
    disk.ParseUnixOutput(output, regular);
    Check(!disk.GetResultText().IsEmpty());
    Check(regular || disk.GetErrorLogCount() == 0);
  }
  ov::TPtrArray<ov::TPtrArray<ov::TString>> lines;
  ov::THostResourcePlugin::TakeListLines(output, lines);
  for (const ov::TPtrArray<ov::TString>& fields : lines) {
    for (const ov::TString& field : fields) Check(!field.IsEmpty());
  }
  return 0;
}
