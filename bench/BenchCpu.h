// The processor time this process has used, for the benchmarks' figures of CPU per test or per
// phase: getrusage's microseconds, where /proc's counters tick in hundredths of a second.
#pragma once

#include <sys/resource.h>

namespace ov {

inline double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace ov
