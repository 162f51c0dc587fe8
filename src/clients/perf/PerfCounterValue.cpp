#include "clients/perf/PerfCounterValue.h"

#include <strings.h>

#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"
#include "foundation/TPtrArray.h"

namespace ov {

namespace {

struct TTypeName {
  uint32_t type;
  const char* name;
};

constexpr TTypeName kTypeNames[] = {
    {0x00000000, "PERF_COUNTER_RAWCOUNT_HEX"},
    {0x00000100, "PERF_COUNTER_LARGE_RAWCOUNT_HEX"},
    {0x00000B00, "PERF_COUNTER_TEXT"},
    {0x00010000, "PERF_COUNTER_RAWCOUNT"},
    {0x00010100, "PERF_COUNTER_LARGE_RAWCOUNT"},
    {0x00400400, "PERF_COUNTER_DELTA"},
    {0x00400500, "PERF_COUNTER_LARGE_DELTA"},
    {0x00410400, "PERF_SAMPLE_COUNTER"},
    {0x00450400, "PERF_COUNTER_QUEUELEN_TYPE"},
    {0x00450500, "PERF_COUNTER_LARGE_QUEUELEN_TYPE"},
    {0x00550500, "PERF_COUNTER_100NS_QUEUELEN_TYPE"},
    {0x00650500, "PERF_COUNTER_OBJ_TIME_QUEUELEN_TYPE"},
    {0x10410400, "PERF_COUNTER_COUNTER"},
    {0x10410500, "PERF_COUNTER_BULK_COUNT"},
    {0x20020400, "PERF_RAW_FRACTION"},
    {0x20020500, "PERF_LARGE_RAW_FRACTION"},
    {0x20410500, "PERF_COUNTER_TIMER"},
    {0x20470500, "PERF_PRECISION_SYSTEM_TIMER"},
    {0x20510500, "PERF_100NSEC_TIMER"},
    {0x20570500, "PERF_PRECISION_100NS_TIMER"},
    {0x20610500, "PERF_OBJ_TIME_TIMER"},
    {0x20670500, "PERF_PRECISION_OBJECT_TIMER"},
    {0x20C20400, "PERF_SAMPLE_FRACTION"},
    {0x21410500, "PERF_COUNTER_TIMER_INV"},
    {0x21510500, "PERF_100NSEC_TIMER_INV"},
    {0x22410500, "PERF_COUNTER_MULTI_TIMER"},
    {0x22510500, "PERF_100NSEC_MULTI_TIMER"},
    {0x23410500, "PERF_COUNTER_MULTI_TIMER_INV"},
    {0x23510500, "PERF_100NSEC_MULTI_TIMER_INV"},
    {0x30020400, "PERF_AVERAGE_TIMER"},
    {0x30240500, "PERF_ELAPSED_TIME"},
    {0x40000200, "PERF_COUNTER_NODATA"},
    {0x40020500, "PERF_AVERAGE_BULK"},
    {0x40030401, "PERF_SAMPLE_BASE"},
    {0x40030402, "PERF_AVERAGE_BASE"},
    {0x40030403, "PERF_RAW_BASE"},
    {0x40030500, "PERF_LARGE_RAW_BASE"},
    {0x42030500, "PERF_COUNTER_MULTI_BASE"},
    {0x80000000, "PERF_COUNTER_HISTOGRAM_TYPE"},
};

}  // namespace

void GetCounterTypeName(uint32_t type, TString& name) {
  for (const TTypeName& entry : kTypeNames) {
    if (entry.type == type) {
      name = entry.name;
      return;
    }
  }
  name = "Unknown";
}

bool IsSampledTwice(uint32_t type) { return (type & 0x00410400u) != 0; }

bool PerfSampleCounter(TPerfSample& sample, const TString& objectName, const TString& counterName,
                       const TString* instanceName, TPerfHost* host, const TString& hostName) {
  sample.base = 1;
  TPerfSnapshot snapshot;
  if (!snapshot.Take(objectName, host, hostName)) return false;
  sample.perfTime = snapshot.GetPerfTime();
  sample.perfFreq = snapshot.GetPerfFreq();
  sample.perfTime100nSec = snapshot.GetPerfTime100nSec();
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> object = objects.GetObjectByName(objectName);
  if (object == nullptr) return false;
  sample.objectPerfTime = object->GetPerfTime();
  sample.objectPerfFreq = object->GetPerfFreq();

  TRefPtr<TPerfCounter> counter;
  TRefPtr<TPerfCounter> baseCounter;
  TRefPtr<TPerfInstance> instance;
  if (instanceName != nullptr) instance = object->FindInstance(*instanceName, &objects);
  if (instance != nullptr && object->HasInstances()) {
    counter = instance->GetCounterByName(counterName);
    if (counter == nullptr) return false;
    baseCounter = instance->GetNextCounter();
  } else {
    // An object without instances, or an instance not found: the single counter block,
    // which an object with instances does not have.
    counter = object->GetSingleCounter(counterName);
    if (counter == nullptr) return false;
    TPtrArray<TRefPtr<TPerfCounter>> all;
    object->CollectCounters(all);
    for (int i = 0; i + 1 < all.GetCount(); ++i) {
      if (::strcasecmp(all.GetAt(i)->GetName().CStr(), counterName.CStr()) == 0) {
        baseCounter = all.GetAt(i + 1);
        break;
      }
    }
  }
  if (!counter->GetInteger(sample.value)) return false;
  if (baseCounter != nullptr && !baseCounter->GetInteger(sample.base)) return false;
  sample.type = counter->GetType();
  return true;
}

bool ComputeCounterValue(double& value, TString& unit, const TPerfSample& first,
                         const TPerfSample& second) {
  // Differences are taken in 64 bits (wrapping, as the counters do), then made doubles.
  const auto diff = [](int64_t later, int64_t earlier) {
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(later) -
                                                    static_cast<uint64_t>(earlier)));
  };
  const double d = diff(second.value, first.value);
  const double b = diff(second.base, first.base);
  const double t = diff(second.perfTime, first.perfTime);
  const double n = diff(second.perfTime100nSec, first.perfTime100nSec);
  const double o = diff(second.objectPerfTime, first.objectPerfTime);
  const double f = static_cast<double>(first.perfFreq);
  const double v1 = static_cast<double>(first.value);
  const double b1 = static_cast<double>(first.base);
  const bool b1Zero = first.base == 0;

  switch (first.type) {
    case 0x00000000:
    case 0x00000100:
    case 0x00010000:
    case 0x00010100:
      value = v1;
      return true;
    case 0x00400400:
    case 0x00400500:
      value = d;
      return true;
    case 0x00410400:
      if (t == 0 || f == 0) return false;
      value = d / (t / f);
      return true;
    case 0x00450400:
    case 0x00450500:
      if (t == 0) return false;
      value = d / t;
      return true;
    case 0x00550500:
      if (n == 0) return false;
      value = d / n;
      return true;
    case 0x00650500:
      if (o == 0) return false;
      value = d / o;
      return true;
    case 0x10410400:
    case 0x10410500:
      if (t == 0 || f == 0) return false;
      unit = "/Sec";
      value = d / (t / f);
      return true;
    case 0x20020400:
      if (b1Zero) return false;
      unit = "%";
      value = 100.0 * v1 / b1;
      return true;
    case 0x20020500:
      if (b1Zero) return false;
      value = 100.0 * v1 / b1;
      return true;
    case 0x20410500:
      if (t == 0) return false;
      unit = "%";
      value = 100.0 * d / t;
      return true;
    case 0x20510500:
      if (n == 0) return false;
      unit = "%";
      value = 100.0 * d / n;
      return true;
    case 0x20570500:
    case 0x20C20400:
      if (b == 0) return false;
      unit = "%";
      value = 100.0 * d / b;
      return true;
    case 0x20610500:
      if (o == 0) return false;
      unit = "%";
      value = 100.0 * d / o;
      return true;
    case 0x21410500:
      if (t == 0) return false;
      unit = "%";
      value = 100.0 * (1.0 - d / t);
      return true;
    case 0x21510500:
      if (n == 0) return false;
      unit = "%";
      value = 100.0 * (1.0 - d / n);
      return true;
    case 0x22410500:
      if (f == 0 || b1Zero || t == 0) return false;
      unit = "%";
      value = 100.0 * (d / (t / f)) / b1;
      return true;
    case 0x22510500:
      if (f == 0 || b1Zero || n == 0) return false;
      unit = "%";
      value = 100.0 * (d / (n / f)) / b1;
      return true;
    case 0x23410500:
      if (f == 0 || b1Zero || t == 0) return false;
      unit = "%";
      value = 100.0 * (b1 - d / (t / f)) / b1;
      return true;
    case 0x23510500:
      if (f == 0 || b1Zero || n == 0) return false;
      unit = "%";
      value = 100.0 * (b1 - d / (n / f)) / b1;
      return true;
    case 0x30020400:
      if (f == 0 || b == 0) return false;
      unit = "Sec";
      value = (d / f) / b;
      return true;
    case 0x30240500: {
      unit = "Sec";
      const double elapsed = diff(first.objectPerfTime, first.value);
      if (elapsed == 0 || first.objectPerfFreq == 0) return false;
      value = elapsed / static_cast<double>(first.objectPerfFreq);
      return true;
    }
    case 0x40020500:
      if (b == 0) return false;
      value = d / b;
      return true;
    default:
      value = kPerfUnsupportedValue;
      return false;
  }
}

bool PerfGetCounterValue(double& value, TString& unit, const TString& objectName,
                         const TString& counterName, const TString* instanceName,
                         TString& typeName, TPerfHost* host, const TString& hostName,
                         const platform::Clock& clock) {
  TPerfSample first;
  if (!PerfSampleCounter(first, objectName, counterName, instanceName, host, hostName)) {
    return false;
  }
  TPerfSample second = first;
  if (IsSampledTwice(first.type)) {
    clock.Sleep(kPerfSampleInterval);
    if (!PerfSampleCounter(second, objectName, counterName, instanceName, host, hostName)) {
      return false;
    }
  }
  GetCounterTypeName(first.type, typeName);
  return ComputeCounterValue(value, unit, first, second);
}

}  // namespace ov
