// Takes arbitrary bytes as settings.kvd of a fresh root folder and starts a manager on it, as
// the service does: the settings walk, the fall-back rules, the commit of the records and the
// model's validation and repair; then the stop writes the loaded model back. Nothing may
// escape or crash, whatever the file holds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "foundation/TClassRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::filesystem::path start = std::filesystem::current_path();
  static std::once_flag registered;
  std::call_once(registered, [] {
    ov::TAgentRegistry::RegisterAgentClasses(ov::GetClassRegistry(), {});
    ov::GetClassRegistry().Freeze();
  });
  char folder[] = "/tmp/ov_fuzz_settingsload.XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 0;
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (!error) {
    if (std::FILE* out = std::fopen("settings.kvd", "wb")) {
      std::fwrite(data, 1, size, out);
      std::fclose(out);
      // Every part above the core absent, as before those subsystems are built; the manager
      // then shuts down in its destructor and writes the settings it loaded.
      ov::TCoreFactory factory;
      ov::TTavrixCore core(factory);
      (void)core.Start();
      core.SaveSettings(false);
    }
    std::filesystem::current_path(start, error);
  }
  std::filesystem::remove_all(folder, error);
  return 0;
}
