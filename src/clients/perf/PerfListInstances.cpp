#include "clients/perf/PerfListInstances.h"

#include "clients/perf/PerfInstanceNames.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"

namespace ov {

namespace {

// Pick lists read names into this much room.
constexpr std::size_t kListNameBuffer = 1024;

}  // namespace

bool PerfListInstances(const TString& objectName, TPtrArray<TString>& names, TPerfHost* host,
                       const TString& hostName) {
  TPerfSnapshot snapshot;
  if (!snapshot.Take(objectName, host, hostName)) return false;
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> object = objects.GetObjectByName(objectName);
  if (object == nullptr) return false;
  TUniqueInstanceNames unique(names);
  for (TRefPtr<TPerfInstance> instance = object->GetFirstInstance(); instance != nullptr;
       instance = object->GetNextInstance()) {
    TString name;
    if (!instance->GetName(name, kListNameBuffer, &objects)) continue;
    names.Add(unique.Give(name));
  }
  return true;
}

bool PerfListProcesses(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName) {
  return PerfListInstances("Process", names, host, hostName);
}

bool PerfListLogicalDisks(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName) {
  return PerfListInstances("LogicalDisk", names, host, hostName);
}

bool PerfListProcessors(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName) {
  return PerfListInstances("Processor", names, host, hostName);
}

bool PerfListPagingFiles(TPtrArray<TString>& names, TPerfHost* host, const TString& hostName) {
  return PerfListInstances("Paging File", names, host, hostName);
}

bool PerfListNetworkInterfaces(TPtrArray<TString>& names, TPerfHost* host,
                               const TString& hostName) {
  return PerfListInstances("Network Interface", names, host, hostName);
}

}  // namespace ov
