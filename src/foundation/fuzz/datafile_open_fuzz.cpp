// Opens arbitrary bytes as a data file and reads everything a reader of the system would:
// every entry of every level and each entry's data as a string, then each top-level entry
// copied whole as the settings load keeps blocks of absent parts. Only the data file's own
// errors (TException) may come out; anything else is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/TDataFile.h"
#include "foundation/TDataFileBlock.h"
#include "foundation/TException.h"

namespace {

void Walk(ov::TDataFile& file, int depth) {
  for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
    ov::TString text;
    try {
      file.GetFile()->ReadString(&text);
    } catch (const ov::TException&) {
    }
    if (depth < 64 && file.GetSubDir()) {
      Walk(file, depth + 1);
      file.GetParent();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ov_fuzz_datafile." + std::to_string(::getpid());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  try {
    ov::TDataFile file;
    file.Open(path.c_str());
    Walk(file, 0);
    file.Rewind();
    for (ov::TString name = file.GetNext(); name != ""; name = file.GetNext()) {
      (void)ov::TDataFileBlock::Read(file, name);
    }
  } catch (const ov::TException&) {
  }
  return 0;
}
