#include "platform/LocalPerfSource.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "platform/DiskSpace.h"
#include "platform/LocalHost.h"
#include "platform/PerfBlockBuilder.h"
#include "platform/PerfDataLayout.h"
#include "platform/ProcessFigures.h"

namespace ov::platform {

namespace {

// The counter-name index of this source: objects and counters share one numbering.
enum : uint32_t {
  kProcessor = 2,
  kProcessorTime = 4,  // "% Processor Time" of "Processor" and of "Process"
  kMemory = 6,
  kAvailableBytes = 8,
  kAvailableMBytes = 10,
  kPagingFile = 12,
  kUsage = 14,
  kUsageBase = 16,
  kLogicalDisk = 18,
  kFreeMegabytes = 20,
  kFreeSpace = 22,
  kFreeSpaceBase = 24,
  kNetworkInterface = 26,
  kBytesTotalPerSec = 28,
  kProcess = 30,
  kWorkingSet = 32,
  kIdProcess = 34,
};

constexpr uint64_t kMiB = 1048576;

// Clock ticks as 100-nanosecond units, the unit of the timer counters.
uint64_t TicksTo100ns(uint64_t ticks) {
  return ticks * (10000000 / std::max<uint64_t>(1, ClockTicksPerSecond()));
}

// A value and its base as 4-byte counters: both halved until the base fits, so the fraction
// stays what it was.
void FitFraction(uint64_t& value, uint64_t& base) {
  while (base > 0xFFFFFFFFu || value > 0xFFFFFFFFu) {
    value >>= 1;
    base >>= 1;
  }
}

Error AddProcessors(PerfBlockBuilder& builder, const std::string& root) {
  std::vector<ProcessorTimes> processors;
  Error error = ReadProcessorTimes(processors, root);
  if (error) return error;
  builder.AddObject(kProcessor, {{kProcessorTime, kPerf100nsecTimerInv, 8}}, true);
  uint64_t idleSum = 0;
  for (std::size_t i = 0; i < processors.size(); ++i) {
    const uint64_t idle = TicksTo100ns(processors[i].idle);
    idleSum += idle;
    builder.AddInstance(std::to_string(i), {idle});
  }
  // "_Total" is the average processor: its idle time per unit of elapsed time.
  builder.AddInstance("_Total", {idleSum / processors.size()});
  return {};
}

Error AddMemory(PerfBlockBuilder& builder, const std::string& root) {
  HostMemory memory;
  if (Error error = ReadHostMemory(memory, root)) return error;
  builder.AddObject(kMemory,
                    {{kAvailableBytes, kPerfCounterLargeRawcount, 8},
                     {kAvailableMBytes, kPerfCounterRawcount, 4}},
                    false);
  builder.SetValues({memory.availableBytes, memory.availableBytes / kMiB});
  return {};
}

Error AddPagingFiles(PerfBlockBuilder& builder, const std::string& root) {
  std::vector<SwapArea> areas;
  if (Error error = ReadSwapAreas(areas, root)) return error;
  builder.AddObject(kPagingFile, {{kUsage, kPerfRawFraction, 4}, {kUsageBase, kPerfRawBase, 4}},
                    true);
  uint64_t usedSum = 0, sizeSum = 0;
  for (const SwapArea& area : areas) {
    uint64_t used = area.usedBytes / 1024, size = area.sizeBytes / 1024;
    usedSum += used;
    sizeSum += size;
    FitFraction(used, size);
    builder.AddInstance(area.name, {used, size});
  }
  // Without swap "_Total" stands alone with a base of 0: there is no usage to give.
  FitFraction(usedSum, sizeSum);
  builder.AddInstance("_Total", {usedSum, sizeSum});
  return {};
}

Error AddLogicalDisks(PerfBlockBuilder& builder, const std::string& root) {
  std::vector<std::string> mountPoints;
  if (Error error = ListMountPoints(mountPoints, root)) return error;
  builder.AddObject(kLogicalDisk,
                    {{kFreeMegabytes, kPerfCounterRawcount, 4},
                     {kFreeSpace, kPerfRawFraction, 4},
                     {kFreeSpaceBase, kPerfRawBase, 4}},
                    true);
  uint64_t freeSum = 0, totalSum = 0;
  std::vector<uint64_t> volumes;
  for (const std::string& mountPoint : mountPoints) {
    DiskSpace space;
    // A mount point that cannot be asked (gone, no access) or holds nothing is no disk.
    if (GetDiskSpace(mountPoint, space) || space.totalBytes == 0) continue;
    const uint64_t freeMiB = space.freeBytes / kMiB;
    uint64_t fraction = freeMiB, base = space.totalBytes / kMiB;
    FitFraction(fraction, base);
    builder.AddInstance(mountPoint, {std::min<uint64_t>(freeMiB, 0xFFFFFFFFu), fraction, base});
    // A volume mounted at several places counts once in "_Total".
    if (space.volumeId != 0 &&
        std::find(volumes.begin(), volumes.end(), space.volumeId) != volumes.end()) {
      continue;
    }
    volumes.push_back(space.volumeId);
    freeSum += space.freeBytes;
    totalSum += space.totalBytes;
  }
  const uint64_t freeMiB = freeSum / kMiB;
  uint64_t fraction = freeMiB, base = totalSum / kMiB;
  FitFraction(fraction, base);
  builder.AddInstance("_Total", {std::min<uint64_t>(freeMiB, 0xFFFFFFFFu), fraction, base});
  return {};
}

Error AddNetworkInterfaces(PerfBlockBuilder& builder, const std::string& root) {
  std::vector<NetworkInterfaceBytes> interfaces;
  if (Error error = ReadNetworkInterfaces(interfaces, root)) return error;
  builder.AddObject(kNetworkInterface, {{kBytesTotalPerSec, kPerfCounterBulkCount, 8}}, true);
  for (const NetworkInterfaceBytes& entry : interfaces) {
    builder.AddInstance(entry.name, {entry.receivedBytes + entry.sentBytes});
  }
  return {};
}

Error AddProcesses(PerfBlockBuilder& builder, const std::string& root) {
  std::vector<ProcessEntry> processes;
  if (Error error = ListProcesses(processes, root)) return error;
  builder.AddObject(kProcess,
                    {{kProcessorTime, kPerf100nsecTimer, 8},
                     {kWorkingSet, kPerfCounterLargeRawcount, 8},
                     {kIdProcess, kPerfCounterRawcount, 4}},
                    true);
  for (const ProcessEntry& process : processes) {
    builder.AddInstance(process.name,
                        {TicksTo100ns(process.cpuTicks), process.workingSetBytes, process.pid});
  }
  return {};
}

// The boot-time clock: it runs on while the machine sleeps, as the kernel's processor times
// do, and never jumps with the wall clock, so two samples always give a true interval.
int64_t NowNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

LocalPerfSource::LocalPerfSource(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

const std::vector<std::pair<uint32_t, std::string>>& LocalPerfSource::CounterNames() {
  static const std::vector<std::pair<uint32_t, std::string>> kNames = {
      {kProcessor, "Processor"},
      {kProcessorTime, "% Processor Time"},
      {kMemory, "Memory"},
      {kAvailableBytes, "Available Bytes"},
      {kAvailableMBytes, "Available MBytes"},
      {kPagingFile, "Paging File"},
      {kUsage, "% Usage"},
      {kUsageBase, "% Usage Base"},
      {kLogicalDisk, "LogicalDisk"},
      {kFreeMegabytes, "Free Megabytes"},
      {kFreeSpace, "% Free Space"},
      {kFreeSpaceBase, "% Free Space Base"},
      {kNetworkInterface, "Network Interface"},
      {kBytesTotalPerSec, "Bytes Total/sec"},
      {kProcess, "Process"},
      {kWorkingSet, "Working Set"},
      {kIdProcess, "ID Process"},
  };
  return kNames;
}

int32_t LocalPerfSource::ConnectShare(const std::string&, const std::string&,
                                      const std::string&) {
  return 0;
}

bool LocalPerfSource::Serves(const std::string& host) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_localNames.count(host) != 0) return true;
  }
  // Asked outside the lock: a slow name look-up must not hold back other callers.
  if (!IsLocalHost(host)) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localNames.insert(host);
  return true;
}

uint32_t LocalPerfSource::LoadCounterNames(const std::string& host, std::vector<uint8_t>& text) {
  text.clear();
  if (!Serves(host)) return kPerfBadNetPath;
  text = BuildCounterNameText(CounterNames());
  return kPerfSuccess;
}

Error LocalPerfSource::BuildBlock(const std::string& items, std::vector<uint8_t>& block) const {
  bool all = false;
  std::vector<uint32_t> wanted;
  std::istringstream words(items);
  for (std::string word; words >> word;) {
    if (word == "Global") {
      all = true;
      continue;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long index = std::strtoul(word.c_str(), &end, 10);
    if (errno == 0 && end != word.c_str() && *end == '\0') {
      wanted.push_back(static_cast<uint32_t>(index));
    }
  }
  const auto asked = [&](uint32_t index) {
    return all || std::find(wanted.begin(), wanted.end(), index) != wanted.end();
  };
  const int64_t now = NowNanoseconds();
  PerfBlockBuilder builder(now, 1000000000, now / 100);
  using Adder = Error (*)(PerfBlockBuilder&, const std::string&);
  static const std::pair<uint32_t, Adder> kObjects[] = {
      {kProcessor, AddProcessors},       {kMemory, AddMemory},
      {kPagingFile, AddPagingFiles},     {kLogicalDisk, AddLogicalDisks},
      {kNetworkInterface, AddNetworkInterfaces}, {kProcess, AddProcesses},
  };
  Error first;
  for (const auto& [index, add] : kObjects) {
    if (!asked(index)) continue;
    Error error = add(builder, m_procRoot);
    if (error && !first) first = error;
  }
  block = builder.Finish();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lastError = first;
  return first;
}

Error LocalPerfSource::LastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastError;
}

uint32_t LocalPerfSource::QueryData(const std::string& host, const std::string& items,
                                    std::vector<uint8_t>& buffer, uint32_t& size) {
  size = 0;
  if (!Serves(host)) return kPerfBadNetPath;
  // A block too large for the caller's buffer is kept for the caller's next try with a
  // larger one, so a snapshot reads /proc once, not once per try.
  thread_local struct {
    const LocalPerfSource* source = nullptr;
    std::string items;
    std::vector<uint8_t> block;
  } pending;
  std::vector<uint8_t> block;
  if (pending.source == this && pending.items == items) {
    block.swap(pending.block);
  } else {
    BuildBlock(items, block);  // an object that cannot be read is simply not in the block
  }
  pending.source = nullptr;
  size = static_cast<uint32_t>(block.size());
  if (buffer.size() < block.size()) {
    pending.source = this;
    pending.items = items;
    pending.block.swap(block);
    return kPerfMoreData;
  }
  std::copy(block.begin(), block.end(), buffer.begin());
  return kPerfSuccess;
}

}  // namespace ov::platform
