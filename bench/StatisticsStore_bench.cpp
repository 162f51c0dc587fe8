// The statistics store's cost: values stored per second from 8 threads into 100,000
// collections (one agent's series is stored by one test at a time, so each thread keeps to its
// own share of the collections), and the heap memory of one collection holding a full day of
// one-minute history. Runs in a temporary folder (the manager writes its logs to its root).
// The store is made and destroyed in main: destroyed at exit, after the main thread's own
// objects, its locks would find the thread's lock bookkeeping gone.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "statistics/TStatisticsCollection.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

constexpr int kCollections = 100000;
constexpr int kThreads = 8;
constexpr uint32_t kStart = 1700000000;

class TFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
  }
};

// A manager with the statistics database and 100,000 stored collections: the status series
// (unaveraged) and the test-time series (averaged) of 50,000 agents. Thread t stores into
// collections t, t + 8, t + 16 ...: status and test time by turns, its first one a status.
struct TStore {
  TStore() {
    folder = std::filesystem::temp_directory_path() /
             ("ov_bench_statistics_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    core = std::make_unique<TTavrixCore>(factory);
    core->SetClock(clock);
    database = static_cast<TStatisticsDatabase*>(core->GetStatisticsDatabase());
    for (int i = 0; i < kCollections; ++i) {
      const bool status = IsStatus(static_cast<size_t>(i));
      const auto agentId = static_cast<uint32_t>(i / (2 * kThreads) * kThreads + i % kThreads + 1);
      TRefPtr<IStatisticsCollection> collection = database->GetCollection(
          agentId, status ? IStatisticsDatabase::kStatusType : IStatisticsDatabase::kTestTimeType);
      collection->SetStatusSeries(status);
      collection->SetStorageOpen(true);
      collections.push_back(static_cast<TStatisticsCollection*>(collection.Get()));
    }
  }
  static bool IsStatus(size_t index) { return index / kThreads % 2 == 0; }

  ~TStore() {
    collections.clear();
    core->Shutdown();
    core.reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  TFakeClock clock{kStart};
  TFactory factory;
  std::unique_ptr<TTavrixCore> core;
  TStatisticsDatabase* database = nullptr;
  std::vector<TRefPtr<TStatisticsCollection>> collections;
};

TStore* g_store = nullptr;

TStore& Store() { return *g_store; }

void BM_StoresFromEightThreads(benchmark::State& state) {
  TStore& store = Store();
  const size_t threads = static_cast<size_t>(state.threads());
  const size_t first = static_cast<size_t>(state.thread_index());
  size_t index = first;
  uint32_t time = kStart;
  int64_t stores = 0;
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    for (int n = 0; n < kBatch; ++n) {
      // Ok with an alarm now and then; a test time that varies a little.
      const bool status = TStore::IsStatus(index);
      const uint32_t minute = time / 60;
      const float value =
          status ? (minute % 20 == 0 ? 3.0f : 1.0f) : 0.25f + static_cast<float>(minute % 7) * 0.1f;
      store.collections[index]->StoreValue(time, value);
      index += threads;
      if (index >= store.collections.size()) {
        index = first;
        time += 60;  // every series gets one value a minute
      }
    }
    stores += kBatch;
  }
  state.SetItemsProcessed(stores);
  // The stores must have reached the histories: the first collection of each thread is a
  // status series, whose values go to the history unaveraged.
  TPtrArray<TStatSample> history;
  if (!store.collections[first]->CopySamples(history, TStatisticsCollection::kLockTimeoutMs) ||
      history.GetCount() == 0) {
    state.SkipWithError("no history was kept");
  }
}
BENCHMARK(BM_StoresFromEightThreads)->Threads(kThreads)->UseRealTime()->MinTime(2.0);

// The heap bytes of one averaged collection after a day and a minute of values (a full
// history), measured over 1,000 collections.
void BM_FullDayCollectionMemory(benchmark::State& state) {
  TStore& store = Store();
  constexpr int kMeasured = 1000;
  for (auto _ : state) {
    std::vector<TRefPtr<TStatisticsCollection>> made;
    made.reserve(kMeasured);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kMeasured; ++i) {
      made.emplace_back(new TStatisticsCollection(store.database, 3, 900000 + i));
    }
    int samples = 0;
    for (const TRefPtr<TStatisticsCollection>& collection : made) {
      // Minutes that differ by more than the resolution: every one is a sample of its own.
      for (uint32_t minute = 0; minute <= 1441; ++minute) {
        collection->StoreValue(kStart + 60 * minute, static_cast<float>(minute % 2));
      }
      TStatisticsCollection::TSizes sizes;
      collection->GetSizes(sizes, 0);
      samples = sizes.history;
    }
    const size_t after = mallinfo2().uordblks;
    if (after <= before || samples < TStatisticsCollection::kHistoryLength - 1) {
      state.SkipWithError("no full history or no malloc statistics");
      return;
    }
    state.counters["bytes_per_collection"] =
        static_cast<double>(after - before) / static_cast<double>(kMeasured);
    state.counters["history_samples"] = samples;
    state.counters["object_bytes"] = sizeof(TStatisticsCollection);
  }
}
BENCHMARK(BM_FullDayCollectionMemory)->Iterations(1);

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ov::TStore store;
  ov::g_store = &store;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ov::g_store = nullptr;
  return 0;
}
