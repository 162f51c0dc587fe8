// Settings file at scale: builds a model of 10,000 objects with 10 agents each (100,000
// agents), writes it with SaveSettings(true) and reads it back with a new manager's Start,
// and prints the time of each, how long the save held the list locks, the file size and the
// peak memory (VmHWM). The first save is of a model never read nor written: it makes room
// from the agent count before it locks. A later save of the same manager (what the tick does
// after a change) is timed too: it makes room for the size of the first. A plain run, not a
// Google Benchmark: one save and one load are what the server does. Run by hand:
//   cmake --build build/release --target ov_bench_settings && build/release/bench/ov_bench_settings
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchHosts.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kAgentsPerObject = 10;

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's CPU time: the wall time of a save is mostly the disk's (fsync of three files),
// and on a busy machine the CPU time is the steadier figure.
double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// With an argument, a copy of the written settings.kvd is left at that path (to compare the
// bytes two builds write).
int main(int argc, char** argv) {
  using namespace ov;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("ov_bench_settings_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::filesystem::current_path(root);
  TAgentRegistry::RegisterAgentClasses(GetClassRegistry(), {});

  TCoreFactory factory;
  double saveSeconds = 0;
  double saveCpu = 0;
  double lockSeconds = 0;
  // The tick's later write of the same manager, after a change (the sizes of the first known).
  double laterSeconds = 0;
  double laterLockSeconds = 0;
  {
    TTavrixCore core(factory);
    {
      TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
      objects.Lock(TReadWriteLock::kInfinite);
      for (int i = 0; i < kObjects; ++i) {
        TRefPtr<TTavrixObject> object = MakeBenchHost(i);
        for (int j = 0; j < kAgentsPerObject; ++j) {
          TRefPtr<TTavrixPlugin> agent(new TTavrixPlugin());
          agent->SetName(TString::Formatted("agent %d", j));
          object->AddAgent(agent.Get());
        }
        core.GetModel().GetObjectStore().AddNewObject(object.Get());
      }
    }
    core.SaveSettings(false);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    if (!core.SaveSettings(true)) {
      std::fprintf(stderr, "save failed\n");
      return 1;
    }
    saveSeconds = SecondsSince(start);
    saveCpu = CpuSeconds() - cpuStart;
    lockSeconds =
        std::chrono::duration<double>(core.GetSettingsFile().GetLastSaveLockHold()).count();

    core.GetModel().GetObjectStore().GetObject(0)->SetName("host-renamed");
    core.SaveSettings(false);
    const auto later = std::chrono::steady_clock::now();
    if (!core.SaveSettings(true)) {
      std::fprintf(stderr, "later save failed\n");
      return 1;
    }
    laterSeconds = SecondsSince(later);
    laterLockSeconds =
        std::chrono::duration<double>(core.GetSettingsFile().GetLastSaveLockHold()).count();
    core.GetModel().GetObjectStore().GetObject(0)->SetName("host-00000");
    core.SaveSettings(false);
    if (!core.SaveSettings(true)) {
      std::fprintf(stderr, "last save failed\n");
      return 1;
    }
  }
  const long savePeakKiB = PeakKiB();
  const auto fileBytes = std::filesystem::file_size(root / "settings.kvd");
  if (argc > 1) {
    std::filesystem::copy_file(root / "settings.kvd", argv[1],
                               std::filesystem::copy_options::overwrite_existing);
  }

  double loadSeconds = 0;
  double loadCpu = 0;
  int loadedObjects = 0;
  {
    TTavrixCore core(factory);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    if (!core.Start()) {
      std::fprintf(stderr, "start failed\n");
      return 1;
    }
    loadSeconds = SecondsSince(start);
    loadCpu = CpuSeconds() - cpuStart;
    loadedObjects = core.GetModel().GetObjectStore().GetObjectCount();
  }
  std::printf("objects %d, agents %d, settings.kvd %.1f MiB\n", kObjects,
              kObjects * kAgentsPerObject, static_cast<double>(fileBytes) / (1024.0 * 1024.0));
  std::printf("save (SaveSettings(true), with settings.bak): %.3f s (CPU %.3f s)\n", saveSeconds,
              saveCpu);
  std::printf("save's list locks held: %.3f s\n", lockSeconds);
  std::printf("later save (one change, sizes known): %.3f s, list locks held %.3f s\n",
              laterSeconds, laterLockSeconds);
  std::printf("load (Start: read, validate, resume): %.3f s (CPU %.3f s), %d objects\n",
              loadSeconds, loadCpu, loadedObjects);
  std::printf("peak memory (VmHWM): %.1f MiB after the saves, %.1f MiB after the load\n",
              static_cast<double>(savePeakKiB) / 1024.0, static_cast<double>(PeakKiB()) / 1024.0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(root);
  return loadedObjects == kObjects ? 0 : 1;
}
