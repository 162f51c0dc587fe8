#include "clients/perf/PerfBlockCounts.h"

#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"

namespace ov {

TPerfBlockCounts CountPerfBlock(const TPerfSnapshot& snapshot) {
  TPerfBlockCounts counts;
  TPerfObjectList objects(snapshot);
  for (TRefPtr<TPerfObject> object = objects.GetFirstObject(); object != nullptr;
       object = objects.GetNextObject()) {
    ++counts.objects;
    TString name;
    object->GetName(name, 256);
    for (TRefPtr<TPerfInstance> instance = object->GetFirstInstance(); instance != nullptr;
         instance = object->GetNextInstance()) {
      ++counts.instances;
      if (instance->GetName(name, 1024, &objects)) ++counts.namedInstances;
      for (TRefPtr<TPerfCounter> counter = instance->GetFirstCounter(); counter != nullptr;
           counter = instance->GetNextCounter()) {
        int64_t value = 0;
        if (counter->GetInteger(value)) {
          ++counts.counters;
          counts.valueSum += static_cast<uint64_t>(value);
        }
      }
    }
  }
  return counts;
}

}  // namespace ov
