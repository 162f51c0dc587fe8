#include "clients/perf/PerfQueries.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "clients/perf/PerfInstanceNames.h"
#include "clients/perf/PerfListInstances.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"

namespace ov {

namespace {

// Instance names of the reports and the look-ups are read into this much room, object names
// into the smaller one.
constexpr std::size_t kInstanceNameBuffer = 1024;
constexpr std::size_t kObjectNameBuffer = 256;
// Counters of such a type are never displayed.
constexpr uint32_t kDisplayNoShow = 0x40000000;
constexpr double kBytesPerMegabyte = 1048576.0;

const TString kTotal("_Total");

// One snapshot of the object and the object in it; false when either cannot be had.
bool TakeObject(TPerfSnapshot& snapshot, TRefPtr<TPerfObject>& object, const TString& name,
                TPerfHost* host, const TString& hostName) {
  if (!snapshot.Take(name, host, hostName)) return false;
  object = TPerfObjectList(snapshot).GetObjectByName(name);
  return object != nullptr;
}

// The counter of the named instance ("_Total" for none) of the object.
TRefPtr<TPerfCounter> InstanceCounter(const TPerfObject& object, const TString* instanceName,
                                      const TString& counterName) {
  TRefPtr<TPerfInstance> instance =
      object.FindInstance(instanceName != nullptr ? *instanceName : kTotal);
  return instance == nullptr ? nullptr : instance->GetCounterByName(counterName);
}

// One sample of an instance's counter: the block and the counter read with `read`.
template <typename Read>
bool SampleInstance(TPerfSnapshot& snapshot, const TString& objectName, const TString* instanceName,
                    const TString& counterName, TPerfHost* host, const TString& hostName,
                    Read read) {
  TRefPtr<TPerfObject> object;
  if (!TakeObject(snapshot, object, objectName, host, hostName)) return false;
  TRefPtr<TPerfCounter> counter = InstanceCounter(*object, instanceName, counterName);
  return counter != nullptr && read(*counter);
}

// Two samples of an instance's counter, a rate interval apart on the clock; read(i, counter)
// reads sample i.
template <typename Read>
bool SampleTwice(TPerfSnapshot (&samples)[2], const TString& objectName,
                 const TString* instanceName, const TString& counterName, TPerfHost* host,
                 const TString& hostName, const platform::Clock& clock, Read read) {
  for (int i = 0; i < 2; ++i) {
    if (i == 1) clock.Sleep(kPerfRateInterval);
    if (!SampleInstance(samples[i], objectName, instanceName, counterName, host, hostName,
                        [&](const TPerfCounter& counter) { return read(i, counter); })) {
      return false;
    }
  }
  return true;
}

bool SingleCounterValue(double& value, const TString& counterName, TPerfHost* host,
                        const TString& hostName) {
  value = 0;
  TPerfSnapshot snapshot;
  TRefPtr<TPerfObject> object;
  if (!TakeObject(snapshot, object, "Memory", host, hostName)) return false;
  TRefPtr<TPerfCounter> counter = object->GetSingleCounter(counterName);
  return counter != nullptr && counter->GetValue(value);
}

// Calls `visit(uniqueName, instance)` for every instance of the object whose name can be
// read, in block order, with "#n" after repeated names and no parent names.
template <typename Visit>
void ForEachNamedInstance(TPerfObject& object, Visit visit) {
  TUniqueInstanceNames unique;
  for (TRefPtr<TPerfInstance> instance = object.GetFirstInstance(); instance != nullptr;
       instance = object.GetNextInstance()) {
    TString name;
    if (!instance->GetName(name, kInstanceNameBuffer)) continue;
    visit(unique.Give(name), *instance);
  }
}

bool ReadDouble(TPerfInstance& instance, const char* counterName, double& value) {
  TRefPtr<TPerfCounter> counter = instance.GetCounterByName(counterName);
  return counter != nullptr && counter->GetDouble(value);
}

// The counter names of the object, in definition order, without the hidden ones.
std::vector<TString> VisibleCounterNames(const TPerfObject& object) {
  std::vector<TPerfObject::TCounterDefinition> definitions;
  object.GetCounterDefinitions(definitions);
  std::vector<TString> names;
  for (const TPerfObject::TCounterDefinition& definition : definitions) {
    if ((definition.type & kDisplayNoShow) == 0) names.push_back(definition.name);
  }
  return names;
}

TRefPtr<TPerfNode> InstanceNode(const TString& name, const std::vector<TString>& counters) {
  TRefPtr<TPerfNode> node = MakeRef<TPerfNode>(name);
  for (const TString& counter : counters) node->AddChild(MakeRef<TPerfNode>(counter));
  return node;
}

}  // namespace

bool PerfGetFreeDiskSpace(double& value, TPerfHost* host, const TString* disk,
                          const TString& hostName) {
  value = 0;
  TPerfSnapshot snapshot;
  return SampleInstance(snapshot, "LogicalDisk", disk, "Free Megabytes", host, hostName,
                        [&](const TPerfCounter& counter) { return counter.GetValue(value); });
}

bool PerfGetAvailableMBytes(double& value, TPerfHost* host, const TString& hostName) {
  return SingleCounterValue(value, "Available MBytes", host, hostName);
}

bool PerfGetAvailableBytes(double& value, TPerfHost* host, const TString& hostName) {
  return SingleCounterValue(value, "Available Bytes", host, hostName);
}

bool PerfGetPagingFileUsage(double& value, TPerfHost* host, const TString* pagingFile,
                            const TString& hostName, bool* noSwapSpace) {
  value = 0;
  if (noSwapSpace != nullptr) *noSwapSpace = false;
  TPerfSnapshot snapshot;
  TRefPtr<TPerfObject> object;
  if (!TakeObject(snapshot, object, "Paging File", host, hostName)) return false;
  TRefPtr<TPerfInstance> instance =
      object->FindInstance(pagingFile != nullptr ? *pagingFile : kTotal);
  if (instance == nullptr) return false;
  TRefPtr<TPerfCounter> usage = instance->GetCounterByName("% Usage");
  if (usage == nullptr || !usage->GetDouble(value)) return false;
  // The base is the counter after the fraction; without one the value is a fraction of 1.
  TRefPtr<TPerfCounter> base = instance->GetNextCounter();
  if (base == nullptr) {
    value *= 100.0;
    return true;
  }
  double baseValue = 0;
  if (!base->GetDouble(baseValue)) baseValue = 0;
  if (baseValue == 0) {
    // A total of no size: the host has no swap, which is not a failure to read it.
    const bool total = pagingFile == nullptr || *pagingFile == kTotal;
    if (noSwapSpace != nullptr && total) *noSwapSpace = true;
    return false;
  }
  value = 100.0 * value / baseValue;
  return true;
}

bool PerfGetProcessorLoad(double& value, TPerfHost* host, const TString* processor,
                          const TString& hostName, const platform::Clock& clock) {
  value = 0;
  uint64_t idle[2] = {0, 0};
  TPerfSnapshot samples[2];
  if (!SampleTwice(samples, "Processor", processor, "% Processor Time", host, hostName, clock,
                   [&](int i, const TPerfCounter& counter) {
                     return counter.GetLargeValue(idle[i]);
                   })) {
    return false;
  }
  const int64_t elapsed = samples[1].GetPerfTime100nSec() - samples[0].GetPerfTime100nSec();
  if (elapsed == 0) return false;
  // The counter counts idle time: what is not idle is busy.
  const double idleShare =
      static_cast<double>(static_cast<int64_t>(idle[1] - idle[0])) / static_cast<double>(elapsed);
  value = std::clamp(100.0 * (1.0 - idleShare), 0.0, 100.0);
  return true;
}

bool PerfGetNetworkBytes(double& value, TPerfHost* host, const TString* networkInterface,
                         const TString& hostName, const platform::Clock& clock) {
  value = 0;
  double bytes[2] = {0, 0};
  TPerfSnapshot samples[2];
  if (!SampleTwice(samples, "Network Interface", networkInterface, "Bytes Total/sec", host,
                   hostName, clock, [&](int i, const TPerfCounter& counter) {
                     return counter.GetDouble(bytes[i]);
                   })) {
    return false;
  }
  // A block without a frequency has no time base: there is no rate to give.
  if (samples[0].GetPerfFreq() == 0) return false;
  const double seconds =
      static_cast<double>(samples[1].GetPerfTime() - samples[0].GetPerfTime()) /
      static_cast<double>(samples[0].GetPerfFreq());
  if (seconds == 0) return false;
  value = (bytes[1] - bytes[0]) / seconds;
  return true;
}

bool PerfGetProcessMemoryReport(TPtrArray<TString>& lines, TPerfHost* host,
                                const TString& hostName) {
  TPerfSnapshot snapshot;
  TRefPtr<TPerfObject> object;
  if (!TakeObject(snapshot, object, "Process", host, hostName)) return false;
  ForEachNamedInstance(*object, [&](const TString& name, TPerfInstance& instance) {
    double workingSet = 0;
    if (!ReadDouble(instance, "Working Set", workingSet)) return;
    lines.Add(TString::Formatted("%-20s %0.2f(Mb)\r\n", name.CStr(),
                                 workingSet / kBytesPerMegabyte));
  });
  return true;
}

bool PerfGetProcessCpuReport(TPtrArray<TString>& lines, TPerfHost* host, const TString& hostName,
                             const platform::Clock& clock) {
  TPtrArray<TString> processors;
  PerfListProcessors(processors, host, hostName);
  const int processorCount = std::max(1, processors.GetCount() - 1);  // without "_Total"

  TPerfSnapshot first;
  TPerfSnapshot second;
  TRefPtr<TPerfObject> before;
  TRefPtr<TPerfObject> after;
  if (!TakeObject(first, before, "Process", host, hostName)) return false;
  clock.Sleep(kPerfProcessReportInterval);
  if (!TakeObject(second, after, "Process", host, hostName)) return false;
  const int64_t elapsed = second.GetPerfTime100nSec() - first.GetPerfTime100nSec();
  if (elapsed <= 0) return false;

  std::unordered_map<std::string, double> later;
  ForEachNamedInstance(*after, [&](const TString& name, TPerfInstance& instance) {
    double time = 0;
    if (ReadDouble(instance, "% Processor Time", time)) later.emplace(name.Str(), time);
  });
  ForEachNamedInstance(*before, [&](const TString& name, TPerfInstance& instance) {
    double earlier = 0;
    const auto found = later.find(name.Str());
    if (found == later.end() || !ReadDouble(instance, "% Processor Time", earlier)) return;
    const double share =
        ((found->second - earlier) * 100.0 / static_cast<double>(elapsed)) / processorCount;
    lines.Add(TString::Formatted("%-20s %-.2f%% \r\n", name.CStr(),
                                 std::clamp(share, 0.0, 100.0)));
  });
  return true;
}

bool PerfFindProcess(const TString& name, uint32_t& processId, TPerfHost* host,
                     const TString& hostName) {
  TPerfSnapshot snapshot;
  TRefPtr<TPerfObject> object;
  if (!TakeObject(snapshot, object, "Process", host, hostName)) return false;
  bool found = false;
  ForEachNamedInstance(*object, [&](const TString& unique, TPerfInstance& instance) {
    if (found || unique != name) return;
    found = true;
    processId = 0;
    TRefPtr<TPerfCounter> counter = instance.GetCounterByName("ID Process");
    double id = 0;
    if (counter != nullptr && counter->GetValue(id)) processId = static_cast<uint32_t>(id);
  });
  return found;
}

bool PerfBrowseCounters(TPtrArray<TRefPtr<TPerfNode>>& objects, TPerfHost* host,
                        const TString& hostName) {
  TPerfSnapshot snapshot;
  if (!snapshot.Take("Global", host, hostName)) return false;
  TPerfObjectList list(snapshot);
  for (TRefPtr<TPerfObject> object = list.GetFirstObject(); object != nullptr;
       object = list.GetNextObject()) {
    TString objectName;
    object->GetName(objectName, kObjectNameBuffer);
    TRefPtr<TPerfNode> objectNode = MakeRef<TPerfNode>(objectName);
    const std::vector<TString> counters = VisibleCounterNames(*object);
    if (object->GetNumInstances() > 0) {
      TUniqueInstanceNames unique;
      for (TRefPtr<TPerfInstance> instance = object->GetFirstInstance(); instance != nullptr;
           instance = object->GetNextInstance()) {
        TString name;
        if (!instance->GetName(name, kInstanceNameBuffer, &list)) {
          objectNode->AddChild(MakeRef<TPerfNode>());
          continue;
        }
        objectNode->AddChild(InstanceNode(unique.Give(name), counters));
      }
    } else {
      objectNode->AddChild(InstanceNode(TString(), counters));
    }
    objects.Add(objectNode);
  }
  return true;
}

}  // namespace ov
