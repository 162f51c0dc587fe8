// Performance data: takes and walks a "Process" snapshot of this host (from /proc), and a
// built block of 5,000 process instances (2,500 names, each twice, so half the names get a
// "#1"): the walk gives every instance its unique name and finds the last one by name.
// Each benchmark checks the walk saw what the block holds before it reports a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "clients/perf/PerfBlockCounts.h"
#include "clients/perf/PerfInstanceNames.h"
#include "clients/perf/TPerfDataReader.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"
#include "platform/LocalPerfSource.h"
#include "platform/PerfBlockBuilder.h"
#include "platform/PerfDataLayout.h"
#include "testing/TBuiltPerfSource.h"

namespace ov {
namespace {

constexpr int kInstances = 5000;

// Walks the "Process" object: every unique name, then the instance of the last name.
bool WalkProcesses(const TPerfSnapshot& snapshot, const TString& last, uint32_t& instances) {
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> process = objects.GetObjectByName("Process");
  if (process == nullptr) return false;
  TUniqueInstanceNames names;
  instances = 0;
  TString name;
  for (TRefPtr<TPerfInstance> instance = process->GetFirstInstance(); instance != nullptr;
       instance = process->GetNextInstance()) {
    if (!instance->GetName(name, 1024)) return false;
    names.Give(name);
    if (!instance->GetCounterByName("ID Process")) return false;
    ++instances;
  }
  return last.IsEmpty() || process->FindInstance(last) != nullptr;
}

void BM_ThisHostProcessSnapshot(benchmark::State& state) {
  TPerfDataReader reader(std::make_unique<platform::LocalPerfSource>());
  TRefPtr<TPerfHost> host = reader.GetHost("localhost");
  uint32_t instances = 0;
  for (auto _ : state) {
    TPerfSnapshot snapshot;
    if (!snapshot.Take("Process", host.Get(), "localhost") ||
        !WalkProcesses(snapshot, TString(), instances) || instances == 0) {
      state.SkipWithError("the snapshot of this host could not be walked");
      return;
    }
  }
  state.counters["instances"] = instances;
}
BENCHMARK(BM_ThisHostProcessSnapshot)->Unit(benchmark::kMillisecond);

void BM_BuiltBlockOf5000(benchmark::State& state) {
  auto source = std::make_unique<TBuiltPerfSource>();
  source->SetCounterNames({{2, "Process"}, {4, "ID Process"}, {6, "Working Set"}});
  platform::PerfBlockBuilder builder(0, 1000, 0);
  builder.AddObject(2, {{4, platform::kPerfCounterRawcount, 4},
                        {6, platform::kPerfCounterLargeRawcount, 8}}, true);
  for (int i = 0; i < kInstances; ++i) {
    builder.AddInstance("process" + std::to_string(i % (kInstances / 2)),
                        {static_cast<uint64_t>(i + 1), 1u << 20});
  }
  source->QueueBlock(builder.Finish());
  TPerfDataReader reader(std::move(source));
  TRefPtr<TPerfHost> host = reader.GetHost("built");
  const TString last = TString::Formatted("process%d#1", kInstances / 2 - 1);
  uint32_t instances = 0;
  for (auto _ : state) {
    TPerfSnapshot snapshot;
    if (!snapshot.Take("Process", host.Get(), "built") ||
        !WalkProcesses(snapshot, last, instances) || instances != kInstances) {
      state.SkipWithError("the built block was not walked whole");
      return;
    }
  }
  state.counters["instances"] = instances;
}
BENCHMARK(BM_BuiltBlockOf5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov

BENCHMARK_MAIN();
