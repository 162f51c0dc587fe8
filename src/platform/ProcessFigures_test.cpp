#include "platform/ProcessFigures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace ov::platform {
namespace {

TEST(ProcessFiguresTest, OwnFiguresFollowThisProcess) {
  ProcessFigures before;
  ASSERT_FALSE(ReadOwnProcessFigures(before));
  EXPECT_GT(before.workingSetBytes, 1024u * 1024u);
  EXPECT_GE(before.peakWorkingSetBytes, before.workingSetBytes);
  EXPECT_GE(before.threadCount, 1u);
  EXPECT_GE(before.runSeconds, 0.0);
  EXPECT_GE(before.cpuSeconds, 0.0);

  // One more thread shows in the count while it lives.
  Event release(Event::Mode::kManualReset);
  std::thread extra([&release] { release.Wait(); });
  ProcessFigures during;
  ASSERT_FALSE(ReadOwnProcessFigures(during));
  release.Set();
  extra.join();
  // At least: a sanitizer may start a helper thread of its own with the first new thread.
  EXPECT_GE(during.threadCount, before.threadCount + 1);
}

TEST(ProcessFiguresTest, HostMemoryAndProcessList) {
  HostMemory memory;
  ASSERT_FALSE(ReadHostMemory(memory));
  EXPECT_GT(memory.availableBytes, 0u);
  EXPECT_GE(memory.swapTotalBytes, memory.swapFreeBytes);

  std::vector<std::string> names;
  ASSERT_FALSE(ListProcessNames(names));
  ASSERT_FALSE(names.empty());
  // The test program itself is among them (comm keeps the first 15 characters).
  EXPECT_NE(std::find(names.begin(), names.end(), std::string("ov_platform_tes")), names.end());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

uint64_t ResidentBytes() {
  ProcessFigures figures;
  EXPECT_FALSE(ReadOwnProcessFigures(figures));
  return figures.workingSetBytes;
}

TEST(ProcessFiguresTest, FreeHeapMemoryGoesBackToTheSystem) {
  if (kOwnAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps its own free memory";
  // 64 MiB of small blocks, written, then freed below a block that stays: the heap cannot
  // shrink from its top, so the allocator keeps the freed pages resident until asked.
  constexpr size_t kBlock = 4000;
  constexpr size_t kBlocks = (64u << 20) / kBlock;
  std::vector<char*> blocks;
  blocks.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) {
    char* block = new char[kBlock];
    std::fill(block, block + kBlock, static_cast<char>(i));
    blocks.push_back(block);
  }
  char* const pin = new char[kBlock];
  pin[0] = 1;
  for (char* block : blocks) delete[] block;
  const uint64_t kept = ResidentBytes();
  EXPECT_TRUE(ReturnFreeHeapMemory());
  const uint64_t after = ResidentBytes();
  EXPECT_LT(after + (32u << 20), kept) << "resident " << kept << " then " << after;
  delete[] pin;
}

// The readers of host figures against fixture folders of /proc-like files.
const std::string kFixtures = "testdata/proc/";

TEST(ProcessFiguresTest, ReadersOfAGoodFixture) {
  const std::string root = kFixtures + "good";
  std::vector<ProcessorTimes> processors;
  ASSERT_FALSE(ReadProcessorTimes(processors, root));
  ASSERT_EQ(processors.size(), 2u);
  EXPECT_EQ(processors[0].idle, 2050u);
  EXPECT_EQ(processors[0].busy, 100u + 5 + 100 + 2 + 3);
  EXPECT_EQ(processors[1].idle, 2050u);

  HostMemory memory;
  ASSERT_FALSE(ReadHostMemory(memory, root));
  EXPECT_EQ(memory.availableBytes, 8000000ull * 1024);

  std::vector<SwapArea> swaps;
  ASSERT_FALSE(ReadSwapAreas(swaps, root));
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_EQ(swaps[0].name, "/dev/sda2");
  EXPECT_EQ(swaps[0].sizeBytes, 2097148ull * 1024);
  EXPECT_EQ(swaps[0].usedBytes, 1048574ull * 1024);
  EXPECT_EQ(swaps[1].name, "/swap file");

  std::vector<NetworkInterfaceBytes> interfaces;
  ASSERT_FALSE(ReadNetworkInterfaces(interfaces, root));
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces[1].name, "eth0");
  EXPECT_EQ(interfaces[1].receivedBytes, 5000000000ull);
  EXPECT_EQ(interfaces[1].sentBytes, 250000u);

  std::vector<ProcessEntry> processes;
  ASSERT_FALSE(ListProcesses(processes, root));
  // 77 is cut short and 9 is no stat line: both left out; "abc" is no process.
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0].pid, 1u);
  EXPECT_EQ(processes[0].name, "systemd");
  EXPECT_EQ(processes[0].cpuTicks, 200u);
  EXPECT_EQ(processes[0].startTicks, 7u);
  EXPECT_EQ(processes[1].name, "my (odd) name");
  EXPECT_EQ(processes[1].cpuTicks, 10u);

  std::vector<std::string> mounts;
  ASSERT_FALSE(ListMountPoints(mounts, root));
  EXPECT_EQ(mounts, (std::vector<std::string>{"/", "/mnt/with blank"}));
}

TEST(ProcessFiguresTest, AHostWithoutSwapHasNoAreas) {
  std::vector<SwapArea> swaps{SwapArea{}};
  ASSERT_FALSE(ReadSwapAreas(swaps, kFixtures + "noswap"));
  EXPECT_TRUE(swaps.empty());
}

TEST(ProcessFiguresTest, DamagedFixturesGiveErrorsNamingTheFile) {
  static const struct {
    const char* folder;
    const char* file;
  } kCases[] = {{"bad", "stat"},      {"bad", "meminfo"},      {"bad", "swaps"},
                {"bad", "net/dev"},   {"bad", "self/mounts"},  {"truncated", "stat"},
                {"truncated", "meminfo"}, {"truncated", "swaps"}, {"truncated", "net/dev"},
                {"empty", "stat"},    {"empty", "meminfo"},    {"empty", "swaps"},
                {"empty", "net/dev"}, {"empty", "self/mounts"}};
  for (const auto& c : kCases) {
    const std::string root = kFixtures + c.folder;
    const std::string file = c.file;
    SCOPED_TRACE(root + "/" + file);
    Error error;
    if (file == "stat") {
      std::vector<ProcessorTimes> processors;
      error = ReadProcessorTimes(processors, root);
    } else if (file == "meminfo") {
      HostMemory memory;
      error = ReadHostMemory(memory, root);
    } else if (file == "swaps") {
      std::vector<SwapArea> swaps;
      error = ReadSwapAreas(swaps, root);
    } else if (file == "net/dev") {
      std::vector<NetworkInterfaceBytes> interfaces;
      error = ReadNetworkInterfaces(interfaces, root);
    } else {
      std::vector<std::string> mounts;
      error = ListMountPoints(mounts, root);
    }
    ASSERT_TRUE(error);
    EXPECT_NE(error.Text().find(root + "/" + file), std::string::npos) << error.Text();
  }
}

TEST(ProcessFiguresTest, StatLinesThatAreNotOne) {
  static const char* const kCases[] = {"", "12", "12 (x", "x) 1 2", "12 (x) S 1 2 3",
                                       "12 (x) S 1 1 1 0 -1 0 0 0 0 0 a b 0 0 0 0 1 0 7 0 1"};
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    ProcessEntry entry;
    EXPECT_FALSE(ParseProcessStat(text, entry));
  }
}

TEST(ProcessFiguresTest, ThisHostsFigures) {
  std::vector<ProcessorTimes> processors;
  ASSERT_FALSE(ReadProcessorTimes(processors));
  EXPECT_GE(processors.size(), 1u);
  std::vector<SwapArea> swaps;
  EXPECT_FALSE(ReadSwapAreas(swaps));
  std::vector<NetworkInterfaceBytes> interfaces;
  ASSERT_FALSE(ReadNetworkInterfaces(interfaces));
  EXPECT_FALSE(interfaces.empty());
  std::vector<std::string> mounts;
  ASSERT_FALSE(ListMountPoints(mounts));
  EXPECT_NE(std::find(mounts.begin(), mounts.end(), "/"), mounts.end());
  std::vector<ProcessEntry> processes;
  ASSERT_FALSE(ListProcesses(processes));
  const auto own = std::find_if(processes.begin(), processes.end(), [](const ProcessEntry& p) {
    return p.pid == static_cast<uint32_t>(::getpid());
  });
  ASSERT_NE(own, processes.end());
  EXPECT_EQ(own->name, "ov_platform_tes");
  EXPECT_GT(own->workingSetBytes, 1024u * 1024u);
}

}  // namespace
}  // namespace ov::platform
