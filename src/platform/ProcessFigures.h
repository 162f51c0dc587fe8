// Figures of this process and of the local host for the administrators' status report: stands
// in for the performance counters of the own process ("Process" object: processor time,
// working set, peak working set, thread count), the host's memory counters and the process
// list of the performance-data interface. Read from /proc; plain functions; thread-safe;
// they return an Error and never throw.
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

struct HostMemory {
  uint64_t availableBytes = 0;  // what new work can get without swapping
  uint64_t swapTotalBytes = 0;
  uint64_t swapFreeBytes = 0;
};
// The host's memory figures (/proc/meminfo).
Error ReadHostMemory(HostMemory& memory);

// The command name of every process of the host (/proc/<pid>/comm), in process-id order.
Error ListProcessNames(std::vector<std::string>& names);

}  // namespace ov::platform
