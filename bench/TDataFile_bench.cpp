// Writes and reads a data file of 100,000 entries the way the settings file is written (a
// tagged block with a sub-directory of keyed values) and reports the throughput in MB/s of
// file bytes. Run: build/release/bench/ov_bench_datafile
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/TDataFile.h"

namespace {

constexpr int kEntries = 100000;

std::string BenchPath() { return "/tmp/ov_bench_datafile." + std::to_string(::getpid()); }

// 100,000 entries: 20,000 records of a tag and four keyed values (two strings, two numbers).
std::int64_t WriteFile(const std::string& path) {
  ov::TDataFile file;
  file.Create(path.c_str());
  for (int record = 0; record < kEntries / 5; ++record) {
    file.BeginEntry("OBJECT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    const std::uint32_t id = static_cast<std::uint32_t>(record);
    file.BeginEntry("OBJECT_ID");
    file.GetFile()->WriteLong(&id);
    file.EndEntry(0, 0);
    file.BeginEntry("OBJECT_NAME");
    file.GetFile()->WriteString(ov::TString::Formatted("host-%06d.example.net", record));
    file.EndEntry(0, 0);
    const std::uint16_t port = static_cast<std::uint16_t>(record);
    file.BeginEntry("OBJECT_PORT");
    file.GetFile()->WriteShort(&port);
    file.EndEntry(0, 0);
    file.BeginEntry("OBJECT_DESC");
    file.GetFile()->WriteString("a monitored host in the benchmark network");
    file.EndEntry(0, 0);
    file.EndSubDir();
  }
  file.Close();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

void SetRate(benchmark::State& state, std::int64_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteDataFile(benchmark::State& state) {
  const std::string path = BenchPath();
  std::int64_t bytes = 0;
  for (auto _ : state) bytes = WriteFile(path);
  SetRate(state, bytes);
  std::remove(path.c_str());
}

void BM_ReadDataFile(benchmark::State& state) {
  const std::string path = BenchPath();
  const std::int64_t bytes = WriteFile(path);
  std::int64_t entries = 0;
  for (auto _ : state) {
    ov::TDataFile file;
    file.Open(path.c_str());
    entries = 0;
    for (ov::TString tag = file.GetNext(); tag != ""; tag = file.GetNext()) {
      if (!file.GetSubDir()) continue;
      ++entries;
      for (ov::TString key = file.GetNext(); key != ""; key = file.GetNext()) {
        ++entries;
        if (key == "OBJECT_PORT") {
          std::uint16_t port = 0;
          file.GetFile()->ReadShort(&port);
          benchmark::DoNotOptimize(port);
        } else if (key == "OBJECT_ID") {
          std::uint32_t id = 0;
          file.GetFile()->ReadLong(&id);
          benchmark::DoNotOptimize(id);
        } else {
          ov::TString text;
          file.GetFile()->ReadString(&text);
          benchmark::DoNotOptimize(text);
        }
      }
      file.GetParent();
    }
    file.Close();
  }
  if (entries != kEntries) state.SkipWithError("wrong entry count");
  SetRate(state, bytes);
  std::remove(path.c_str());
}

BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond);

}  // namespace
