// Figures of this process and of the local host for the administrators' status report: stands
// in for the performance counters of the own process ("Process" object: processor time,
// working set, peak working set, thread count), the host's memory counters and the process
// list of the performance-data interface, and the host figures the local performance source
// publishes (processors, swap areas, network interfaces, processes, mount points). Read from
// /proc (the readers of host figures take the folder, so tests can hand them a fixture);
// plain functions; thread-safe; they return an Error naming the file and never throw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace ov::platform {

struct ProcessFigures {
  uint64_t workingSetBytes = 0;      // resident set now
  uint64_t peakWorkingSetBytes = 0;  // highest resident set so far
  uint32_t threadCount = 0;
  double cpuSeconds = 0;  // user and system time used
  double runSeconds = 0;  // since the process started
};
// The figures of the calling process (/proc/self/status, /proc/self/stat, /proc/uptime).
Error ReadOwnProcessFigures(ProcessFigures& figures);

// How many descriptors this process may hold open, after raising its soft limit to the hard
// one (systemd starts services with a soft limit of 1024, which the sockets of a large
// site's tests would exhaust; the hard limit is the administrator's). Raised once; later
// calls give the limit.
int RaiseOpenFileLimit();

// Gives the pages of the heap's free memory back to the system (glibc's malloc_trim): the
// allocator keeps what was freed in its arenas for later use, so memory a burst of work took
// (an outage's waiting tests) would stay resident after the burst. Costs a walk of the free
// memory with every arena locked in turn, so it is for a quiet moment after such a burst,
// not for a timer. True when some was given back.
bool ReturnFreeHeapMemory();

struct HostMemory {
  uint64_t availableBytes = 0;  // what new work can get without swapping
  uint64_t swapTotalBytes = 0;
  uint64_t swapFreeBytes = 0;
};
// The host's memory figures (<procRoot>/meminfo).
Error ReadHostMemory(HostMemory& memory, const std::string& procRoot = "/proc");

// The command name of every process of the host, in process-id order.
Error ListProcessNames(std::vector<std::string>& names, const std::string& procRoot = "/proc");

// Time one processor spent, in clock ticks (ClockTicksPerSecond).
struct ProcessorTimes {
  uint64_t busy = 0;  // user, nice, system, irq, softirq, steal
  uint64_t idle = 0;  // idle and waiting for I/O
};
// Each processor's times from the "cpuN" lines of <procRoot>/stat, in the order of N.
Error ReadProcessorTimes(std::vector<ProcessorTimes>& processors,
                         const std::string& procRoot = "/proc");

struct SwapArea {
  std::string name;  // the device or file
  uint64_t sizeBytes = 0;
  uint64_t usedBytes = 0;
};
// The swap areas of <procRoot>/swaps (none on a host without swap).
Error ReadSwapAreas(std::vector<SwapArea>& areas, const std::string& procRoot = "/proc");

struct NetworkInterfaceBytes {
  std::string name;
  uint64_t receivedBytes = 0;
  uint64_t sentBytes = 0;
};
// The byte counts of every interface of <procRoot>/net/dev.
Error ReadNetworkInterfaces(std::vector<NetworkInterfaceBytes>& interfaces,
                            const std::string& procRoot = "/proc");

struct ProcessEntry {
  uint32_t pid = 0;
  std::string name;         // the command name the kernel keeps (up to 15 bytes)
  uint64_t cpuTicks = 0;    // user and system time used, in clock ticks
  uint64_t workingSetBytes = 0;
  uint64_t startTicks = 0;  // when it started, in clock ticks after boot
};
// The fields of one <procRoot>/<pid>/stat line; false when it is not one.
bool ParseProcessStat(const std::string& text, ProcessEntry& entry);
// Every process of the host from <procRoot>/<pid>/stat, in process-id order; a process that
// ends while the list is made is left out.
Error ListProcesses(std::vector<ProcessEntry>& processes, const std::string& procRoot = "/proc");

// The mount points of file systems that hold files (<procRoot>/self/mounts without the
// kernel's own file systems), each once, in mount order.
Error ListMountPoints(std::vector<std::string>& mountPoints,
                      const std::string& procRoot = "/proc");

// Clock ticks per second of the times above.
uint64_t ClockTicksPerSecond();

}  // namespace ov::platform
