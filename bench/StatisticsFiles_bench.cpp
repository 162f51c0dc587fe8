// The statistics files' cost: one flush of 10,000 collections with 3 pending samples each
// (time and MB/s), and ReadRange of one day of 1,000 agents' status series from a data file
// of 10 MiB beside the raw read of the whole file (the reference). Runs in a temporary
// folder; prints the figures only after checking that the flush wrote every block and the
// read handed over every sample of the day.
// usage: ov_bench_statfiles
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "platform/FileSystem.h"
#include "statistics/TStatisticsCollection.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

constexpr uint32_t kStart = 1700000000;

class TFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
  }
};

struct TSetup {
  explicit TSetup(const char* name) {
    folder = std::filesystem::temp_directory_path() /
             (std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    core = std::make_unique<TTavrixCore>(factory);
    core->SetClock(clock);
    database = static_cast<TStatisticsDatabase*>(core->GetStatisticsDatabase());
    statistics = core->GetStatisticsFolder().Str();
  }
  ~TSetup() {
    collections.clear();
    core->Shutdown();
    core.reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }
  void MakeCollections(int count) {
    for (int i = 0; i < count; ++i) {
      TRefPtr<IStatisticsCollection> made =
          database->GetCollection(static_cast<uint32_t>(i + 1), IStatisticsDatabase::kStatusType);
      made->SetStatusSeries(true);
      made->SetStorageOpen(true);
      collections.push_back(static_cast<TStatisticsCollection*>(made.Get()));
    }
  }
  // Three samples per collection, 300 s apart, starting at `time`; each differs from the last.
  void StoreThree(uint32_t time) {
    for (auto& collection : collections) {
      for (int k = 0; k < 3; ++k) {
        collection->StoreValue(time + 300 * k, static_cast<float>((time / 300 + k) % 3 + 1));
      }
    }
  }

  std::filesystem::path folder;
  TFakeClock clock{kStart};
  TFactory factory;
  std::unique_ptr<TTavrixCore> core;
  TStatisticsDatabase* database = nullptr;
  std::string statistics;
  std::vector<TRefPtr<TStatisticsCollection>> collections;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int FlushBench() {
  constexpr int kCollections = 10000;
  TSetup setup("ov_bench_statfiles_flush");
  setup.MakeCollections(kCollections);
  setup.StoreThree(kStart);
  const auto begin = std::chrono::steady_clock::now();
  const bool written = setup.database->WriteOut(setup.statistics.c_str());
  const double took = Seconds(std::chrono::steady_clock::now() - begin);
  const uint64_t bytes = std::filesystem::file_size(setup.statistics + "current.kvr");
  const uint64_t want = uint64_t{kCollections} * (17 + 3 * 8);
  if (!written || bytes != want) {
    std::fprintf(stderr, "flush wrote %llu bytes, expected %llu\n",
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(want));
    return 1;
  }
  const uint64_t index = std::filesystem::file_size(setup.statistics + "current.kvi");
  std::printf("flush of %d collections x 3 samples: %.1f ms, %llu data bytes + %llu index "
              "bytes, %.1f MB/s\n",
              kCollections, took * 1000, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(index),
              static_cast<double>(bytes + index) / 1048576.0 / took);
  return 0;
}

int ReadBench() {
  constexpr int kAgents = 1000;
  constexpr uint32_t kFlush = 900;
  TSetup setup("ov_bench_statfiles_read");
  setup.MakeCollections(kAgents);
  // Flushes every 900 s until the data file holds 10 MiB (below the rotation at 11 MiB).
  uint32_t time = kStart;
  int flushes = 0;
  const std::string data = setup.statistics + "current.kvr";
  while (!std::filesystem::exists(data) || std::filesystem::file_size(data) < 10 * 1048576ull) {
    setup.StoreThree(time);
    setup.clock.Set(time + kFlush);
    if (!setup.database->WriteOut(setup.statistics.c_str())) return 1;
    time += kFlush;
    ++flushes;
  }
  // The last day before the newest flush.
  const int64_t to = time - 1;
  const int64_t from = to - 86400 + 1;
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  for (int i = 0; i < kAgents; ++i) {
    requests.Add({static_cast<uint32_t>(i + 1), IStatisticsDatabase::kStatusType, from, to});
  }
  int64_t samples = 0;
  int64_t inDay = 0;
  const auto begin = std::chrono::steady_clock::now();
  const int result = setup.database->ReadRange(
      requests,
      [&](const IStatisticsDatabase::TRangeBlock& block) {
        samples += block.count;
        for (int i = 0; i < block.count; ++i) inDay += block.samples[i].time >= from;
      },
      nullptr);
  const double took = Seconds(std::chrono::steady_clock::now() - begin);
  // A day holds 96 flushes of 3 samples per agent.
  const int64_t want = int64_t{kAgents} * 86400 / kFlush * 3;
  if (result != IStatisticsDatabase::kReadOk || inDay != want) {
    std::fprintf(stderr, "read %lld samples of the day, expected %lld\n",
                 static_cast<long long>(inDay), static_cast<long long>(want));
    return 1;
  }
  // The reference: the whole data file read into memory, as fast as its bytes can come.
  std::vector<uint8_t> bytes;
  const auto rawBegin = std::chrono::steady_clock::now();
  const platform::Error rawError = platform::FileSystem::Real().ReadFile(data, bytes);
  const double raw = Seconds(std::chrono::steady_clock::now() - rawBegin);
  if (rawError || bytes.size() != std::filesystem::file_size(data)) {
    std::fprintf(stderr, "the raw read of %s failed\n", data.c_str());
    return 1;
  }
  std::printf("ReadRange of one day of %d agents from a %.1f MiB data file (%d flushes): "
              "%.1f ms (goal < 100 ms), %lld samples handed over (%lld in the day); "
              "the raw file read: %.1f ms\n",
              kAgents, static_cast<double>(bytes.size()) / 1048576.0, flushes, took * 1000,
              static_cast<long long>(samples), static_cast<long long>(inDay), raw * 1000);
  return 0;
}

}  // namespace
}  // namespace ov

int main() {
  if (ov::FlushBench() != 0) return 1;
  return ov::ReadBench();
}
