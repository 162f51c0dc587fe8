// Memory per agent in the running server: builds 10,000 hosts with 10 agents each (100,000
// agents of ten real kinds), gives every agent's statistics parameters a stored series and
// writes the settings file and the statistics files. Then a fresh process (this program again,
// so the figures hold only what the start made) does what `orvanta` does at start: the
// manager's construction opens the statistics database, Start loads the settings. It counts
// the heap it holds through its own operator new (live bytes and their peak) and glibc's
// mallinfo2, checks that every agent came back with its collections and their blocks, and
// prints the heap per agent and the load's peak against the steady state, each beside its
// goal. Run by hand:
//   cmake --build build/release --target ov_bench_agentmemory && build/release/bench/ov_bench_agentmemory
// With --keep a copy of the fixture's folder, as written, is left (its path printed) for a
// profile of the start alone (the measured start's stop turns the statistics file over, so
// a second start of the same folder would find the blocks in an archived file):
//   heaptrack build/release/bench/ov_bench_agentmemory --start <folder>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "BenchHosts.h"
#include "agents/BuiltAgentClasses.h"
#include "core/TAgentRegistry.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "statistics/TStatisticsCollection.h"
#include "statistics/TStatisticsDatabase.h"

// ---- The process's own heap, counted at operator new ----

namespace {

std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

void* CountedAllocate(std::size_t size, std::size_t alignment) {
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size == 0 ? 1 : size);
  } else if (::posix_memalign(&block, alignment, size == 0 ? alignment : size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  const int64_t live =
      g_liveBytes.fetch_add(static_cast<int64_t>(::malloc_usable_size(block))) +
      static_cast<int64_t>(::malloc_usable_size(block));
  int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void CountedFree(void* block) noexcept {
  if (block == nullptr) return;
  g_liveBytes.fetch_sub(static_cast<int64_t>(::malloc_usable_size(block)));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size, 0); }
void* operator new[](std::size_t size) { return CountedAllocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }

namespace {

using namespace ov;

constexpr int kObjects = 10000;
constexpr int kAgentsPerObject = 10;
constexpr int kAgents = kObjects * kAgentsPerObject;
// Ten kinds a network of hosts typically carries, one of each per host.
constexpr const char* kKinds[kAgentsPerObject] = {
    "TPingPlugin",     "THTTPPlugin", "TSMTPPlugin",       "TDNSPlugin",     "TFTPPlugin",
    "TPOP3Plugin",     "TSSH2Plugin", "TCPULoadPlugin", "TDiskSizePlugin", "TMemorySizePlugin"};
// The minutes of samples each series gets before the files are written: a steady value, so
// each series writes a block of two samples and the current data file (rotated at about
// 11 MiB) holds them all.
constexpr int kSampleMinutes = 20;

class TBenchFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
  }
};

// Builds the model, stores a series for every parameter of every agent, writes the settings
// and the statistics files. The agents are inactive: no test reaches the network while the
// second process holds the model.
bool WriteFixture() {
  TBenchFactory factory;
  TTavrixCore core(factory);
  const int64_t now = std::time(nullptr);
  {
    TWriteGuard objects(core.GetModel().GetObjectStore().GetLock());
    objects.Lock(TReadWriteLock::kInfinite);
    for (int i = 0; i < kObjects; ++i) {
      TRefPtr<TTavrixObject> object = MakeBenchHost(i);
      core.GetModel().GetObjectStore().AddNewObject(object.Get());
      for (const char* kind : kKinds) {
        TRefPtr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(GetClassRegistry(), kind, nullptr));
        if (!agent) {
          std::fprintf(stderr, "agent kind %s not registered\n", kind);
          return false;
        }
        agent->SetActive(false);
        // What the agent form's save does: a new id, then the statistics under it.
        if (!core.GetModel().GetObjectStore().TestObject(object.Get(), agent.Get())) {
          std::fprintf(stderr, "agent not added\n");
          return false;
        }
        for (int p = 0; p < agent->GetStatisticsParameterCount(); ++p) {
          TStatisticsParameter* parameter = agent->GetStatisticsParameterAt(p);
          parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kStored);
          IStatisticsCollection* collection = agent->GetStatisticsStore(parameter->GetId());
          if (collection == nullptr) continue;
          parameter->SetCollection(collection);
          parameter->ApplyStorageFlag();
          for (int minute = kSampleMinutes; minute > 0; --minute) {
            collection->StoreValue(now - 60 * minute, 1.0f);
          }
        }
      }
    }
  }
  core.SaveSettings(false);
  if (!core.SaveSettings(true)) {
    std::fprintf(stderr, "settings save failed\n");
    return false;
  }
  auto* database = static_cast<TStatisticsDatabase*>(core.GetStatisticsDatabase());
  if (database == nullptr || !database->WriteOut(core.GetStatisticsFolder())) {
    std::fprintf(stderr, "statistics write failed\n");
    return false;
  }
  return true;
}

double MiB(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The second process: the start's heap, counted from before the manager is made.
int MeasureStart() {
  TBenchFactory factory;
  const int64_t liveBefore = g_liveBytes.load();
  const auto mallocBefore = ::mallinfo2();
  g_peakBytes.store(liveBefore);
  const auto start = std::chrono::steady_clock::now();
  // Heap-held so its end is not timed with the figures.
  auto core = std::make_unique<TTavrixCore>(factory);
  if (!core->Start()) {
    std::fprintf(stderr, "start failed\n");
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t steady = g_liveBytes.load() - liveBefore;
  const int64_t peak = g_peakBytes.load() - liveBefore;
  const auto mallocAfter = ::mallinfo2();
  const int64_t mallocSteady =
      static_cast<int64_t>(mallocAfter.uordblks + mallocAfter.hblkhd) -
      static_cast<int64_t>(mallocBefore.uordblks + mallocBefore.hblkhd);

  // The real work: every host and agent back, each agent with a collection per parameter,
  // and the status series with the blocks the index named.
  int objects = 0;
  int agents = 0;
  int collections = 0;
  int withBlocks = 0;
  {
    TModel& model = core->GetModel();
    TReadGuard guard(model.GetObjectStore().GetLock());
    guard.Lock(TReadWriteLock::kInfinite);
    objects = model.GetObjectStore().GetObjectCount();
    for (int i = 0; i < objects; ++i) {
      TTavrixObject* object = model.GetObjectStore().GetObject(i);
      for (int a = 0; a < object->GetAgentCount(); ++a) {
        TTavrixPlugin* agent = object->GetAgent(a);
        ++agents;
        for (int p = 0; p < agent->GetStatisticsParameterCount(); ++p) {
          const TStatisticsParameter* parameter = agent->GetStatisticsParameterAt(p);
          if (parameter->GetCollection() != nullptr) ++collections;
        }
        auto* status = static_cast<TStatisticsCollection*>(agent->GetStatusCollection());
        if (status != nullptr && status->HasBlocks()) ++withBlocks;
      }
    }
  }
  if (objects != kObjects || agents != kAgents || withBlocks != kAgents ||
      collections < 2 * kAgents) {
    std::fprintf(stderr,
                 "the start did not load the model: %d hosts, %d agents, %d collections, %d "
                 "status series with blocks\n",
                 objects, agents, collections, withBlocks);
    return 1;
  }

  const double perAgent = static_cast<double>(steady) / kAgents;
  const double ratio = static_cast<double>(peak) / static_cast<double>(steady);
  std::printf("hosts %d, agents %d, bound collections %d (%.2f per agent), start %.2f s\n",
              objects, agents, collections, static_cast<double>(collections) / agents, seconds);
  std::printf("heap after the start (operator new): %.1f MiB, %.0f bytes = %.2f KiB per agent "
              "(goal < 2 KiB; reference 8.4-9.0 KiB)\n",
              MiB(steady), perAgent, perAgent / 1024.0);
  std::printf("heap after the start (mallinfo2, all of malloc): %.1f MiB, %.2f KiB per agent\n",
              MiB(mallocSteady), static_cast<double>(mallocSteady) / kAgents / 1024.0);
  std::printf("peak while loading: %.1f MiB = %.2f x the steady state (goal < 1.3; reference "
              "1.05 GB / 872 MB = 1.20 x)\n",
              MiB(peak), ratio);
  std::fflush(stdout);
  // The manager's end (threads stopped, files closed) is not part of the figures.
  core.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBuiltAgentClasses(GetClassRegistry());
  if (argc > 2 && std::string(argv[1]) == "--start") {
    std::filesystem::current_path(argv[2]);
    return MeasureStart();
  }
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("ov_bench_agentmemory_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::filesystem::current_path(root);
  const bool written = WriteFixture();
  const bool keep = argc > 1 && std::string(argv[1]) == "--keep";
  const std::filesystem::path kept = root.string() + "_fixture";
  if (written && keep) {
    std::filesystem::copy(root, kept, std::filesystem::copy_options::recursive);
  }
  int result = 1;
  if (written) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(self.c_str(), self.c_str(), "--start", root.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    }
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(root);
  if (written && keep) std::printf("fixture left in %s\n", kept.c_str());
  return result;
}
