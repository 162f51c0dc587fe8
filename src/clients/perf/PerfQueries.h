// The fixed queries of a host's performance data that the host agents and the enumeration
// pages use: each reads one object and gives one number, the lines of a detail text, or the
// counter tree. An instance named by the caller is found as TPerfObject::FindInstance finds
// it (case ignored, "#n" for repeats); none (null) means "_Total". A failed snapshot, a
// missing object, instance or counter, or a failed read gives false; value queries write 0
// to the value first. The queries that sample twice wait on the clock they are given.
// Plain functions on the caller's thread; they share only the read-only host record.
#pragma once

#include <chrono>

#include "clients/perf/TPerfNode.h"
#include "core/TPerfHost.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/Clock.h"

namespace ov {

// The pauses between the two samples of the rate queries and of the process report.
inline constexpr std::chrono::milliseconds kPerfRateInterval{1000};
inline constexpr std::chrono::milliseconds kPerfProcessReportInterval{500};

// "Free Megabytes" of a "LogicalDisk" instance (a mount point, or "_Total").
bool PerfGetFreeDiskSpace(double& value, TPerfHost* host, const TString* disk,
                          const TString& hostName);
// "Available MBytes" / "Available Bytes" of "Memory", an object without instances.
bool PerfGetAvailableMBytes(double& value, TPerfHost* host, const TString& hostName);
bool PerfGetAvailableBytes(double& value, TPerfHost* host, const TString& hostName);
// The used percent of a "Paging File" instance: "% Usage" over the counter after it (100
// times the raw value when it is the last one); a base of 0 gives false, and for the total
// (no paging file named) sets `noSwapSpace`: the host has no swap at all.
bool PerfGetPagingFileUsage(double& value, TPerfHost* host, const TString* pagingFile,
                            const TString& hostName, bool* noSwapSpace = nullptr);
// The busy percent of a "Processor" instance over two samples a second apart, kept within
// 0 to 100.
bool PerfGetProcessorLoad(double& value, TPerfHost* host, const TString* processor,
                          const TString& hostName,
                          const platform::Clock& clock = platform::Clock::Real());
// The bytes per second of a "Network Interface" instance over two samples a second apart.
bool PerfGetNetworkBytes(double& value, TPerfHost* host, const TString* networkInterface,
                         const TString& hostName,
                         const platform::Clock& clock = platform::Clock::Real());
// One line "name  working set (Mb)" per process (every instance, "_Total" included).
bool PerfGetProcessMemoryReport(TPtrArray<TString>& lines, TPerfHost* host,
                                const TString& hostName);
// One line "name  share of processor time" per process, over two samples 500 ms apart. The
// samples are paired by the processes' unique names: a process found in only one of them
// (ended or started in between) has no line.
bool PerfGetProcessCpuReport(TPtrArray<TString>& lines, TPerfHost* host, const TString& hostName,
                             const platform::Clock& clock = platform::Clock::Real());
// The process of that unique name ("svchost#1" for the second one; case counts) and its id.
bool PerfFindProcess(const TString& name, uint32_t& processId, TPerfHost* host,
                     const TString& hostName);
// The tree of every object of the host: object nodes, their instance nodes (one unnamed node
// for an object without instances), and under each the names of its counters, except those
// whose type is never displayed.
bool PerfBrowseCounters(TPtrArray<TRefPtr<TPerfNode>>& objects, TPerfHost* host,
                        const TString& hostName);

}  // namespace ov
