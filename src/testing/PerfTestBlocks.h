// Test helper: the counter-name index and the crafted blocks the performance-data tests
// walk, and a host record loaded from a built source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TPerfHost.h"
#include "foundation/TRefPtr.h"
#include "platform/PerfBlockBuilder.h"
#include "platform/PerfDataLayout.h"
#include "testing/TBuiltPerfSource.h"

namespace ov::perf_test {

enum : uint32_t {
  kProcess = 2,
  kIdProcess = 4,
  kWorkingSet = 6,
  kMemory = 8,
  kAvailableBytes = 10,
  kNetworkInterface = 12,
  kBytesTotal = 14,
  kText = 16,
  kSmall = 18,
  kBig = 20,
  kEmpty = 22,
  kUsage = 24,
  kPagingFile = 26,
  kProcessor = 28,
  kProcessorTime = 30,
  kThread = 32,
  kLast = 34,
  kLogicalDisk = 42,
  kFreeMegabytes = 44,
  kAvailableMBytes = 46,
  kUsageBase = 48,
  kHidden = 50,
};

inline std::vector<std::pair<uint32_t, std::string>> Names() {
  return {{kProcess, "Process"},
          {kIdProcess, "ID Process"},
          {kWorkingSet, "Working Set"},
          {kMemory, "Memory"},
          {kAvailableBytes, "Available Bytes"},
          {kNetworkInterface, "Network Interface"},
          {kBytesTotal, "Bytes Total/sec"},
          {kText, "Text"},
          {kSmall, "Small"},
          {kBig, "Big"},
          {kEmpty, "Empty"},
          {kUsage, "% Usage"},
          {kPagingFile, "Paging File"},
          {kProcessor, "Processor"},
          {kProcessorTime, "% Processor Time"},
          {kThread, "Thread"},
          {kLast, "Last"},
          {40, "processor"},  // a second index of one name: the first one counts
          {kLogicalDisk, "LogicalDisk"},
          {kFreeMegabytes, "Free Megabytes"},
          {kAvailableMBytes, "Available MBytes"},
          {kUsageBase, "% Usage Base"},
          {kHidden, "Hidden"}};
}

// Process: svchost (id 11), svchost (12), SVCHOST (13), init (1); Memory without instances;
// an object with no instances at all; Thread instances whose parent is a process.
inline std::vector<uint8_t> ProcessBlock(int64_t perfTime = 1000, int64_t perfFreq = 100,
                                         int64_t time100ns = 5000000) {
  using platform::PerfCounterSpec;
  platform::PerfBlockBuilder builder(perfTime, perfFreq, time100ns);
  builder.AddObject(kProcess,
                    {{kIdProcess, platform::kPerfCounterRawcount, 4},
                     {kWorkingSet, platform::kPerfCounterLargeRawcount, 8},
                     {kText, platform::kPerfCounterText, 4},
                     {kSmall, platform::kPerfCounterRawcount, 2}},
                    true);
  builder.AddInstance("svchost", {11, 1u << 20, 7, 0xFFFF});
  builder.AddInstance("svchost", {12, 2u << 20, 7, 1});
  builder.AddInstance("SVCHOST", {13, 3u << 20, 7, 2});
  builder.AddInstance("init", {1, 4u << 20, 7, 3});
  builder.AddObject(kMemory,
                    {{kAvailableBytes, platform::kPerfCounterLargeRawcount, 8},
                     {kBig, platform::kPerfCounterRawcount, 4},
                     {kLast, platform::kPerfCounterRawcount, 4}},
                    false);
  builder.SetValues({0x0000000500000001ull, 0xF0000000u, 77});
  builder.AddObject(kEmpty, {{kSmall, platform::kPerfCounterRawcount, 4}}, true);
  builder.AddObject(kThread, {{kSmall, platform::kPerfCounterRawcount, 4}}, true);
  builder.AddInstance("0", {5}, kProcess, 1);   // of the second svchost
  builder.AddInstance("0", {6}, kProcess, 3);   // of init
  builder.AddInstance("1", {7}, kProcess, 99);  // a parent instance that does not exist
  return builder.Finish();
}

// A source serving the blocks and a host record loaded from it.
struct TSourceAndHost {
  std::unique_ptr<TBuiltPerfSource> source = std::make_unique<TBuiltPerfSource>();
  TRefPtr<TPerfHost> host = MakeRef<TPerfHost>();

  explicit TSourceAndHost(std::vector<std::vector<uint8_t>> blocks = {ProcessBlock()}) {
    source->SetCounterNames(Names());
    for (auto& block : blocks) source->QueueBlock(std::move(block));
    host->LoadCounterIndex("server", *source);
  }
};

}  // namespace ov::perf_test
