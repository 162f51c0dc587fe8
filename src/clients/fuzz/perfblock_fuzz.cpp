// Fuzz target: a performance data block from a host, walked as the queries walk it: every
// object, instance (with parent names) and counter, the look-ups by name and a counter
// sample. Nothing may be read outside the block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "clients/perf/PerfBlockCounts.h"
#include "clients/perf/PerfCounterValue.h"
#include "clients/perf/TPerfObjectList.h"
#include "clients/perf/TPerfSnapshot.h"
#include "core/TPerfHost.h"
#include "platform/PerfSource.h"

namespace {

// Serves the fuzzer's bytes as the block of every query.
class TBytesSource : public ov::platform::PerfSource {
 public:
  TBytesSource(const uint8_t* data, std::size_t size) : m_block(data, data + size) {}
  int32_t ConnectShare(const std::string&, const std::string&, const std::string&) override {
    return 0;
  }
  uint32_t LoadCounterNames(const std::string&, std::vector<uint8_t>& text) override {
    static const char kNames[] = "2\0Process\0004\0ID Process\0006\0Working Set\0008\0Memory\0"
                                 "10\0Available Bytes\00012\0Thread\0";
    text.assign(kNames, kNames + sizeof(kNames));
    return ov::platform::kPerfSuccess;
  }
  uint32_t QueryData(const std::string&, const std::string&, std::vector<uint8_t>& buffer,
                     uint32_t& size) override {
    size = static_cast<uint32_t>(m_block.size());
    if (buffer.size() < m_block.size()) return ov::platform::kPerfMoreData;
    std::copy(m_block.begin(), m_block.end(), buffer.begin());
    return ov::platform::kPerfSuccess;
  }

 private:
  std::vector<uint8_t> m_block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ov;
  TBytesSource source(data, size);
  TRefPtr<TPerfHost> host = MakeRef<TPerfHost>();
  if (!host->LoadCounterIndex("fuzz", source)) return 0;
  TPerfSnapshot snapshot;
  if (!snapshot.Take("Global", host.Get(), "fuzz")) return 0;
  CountPerfBlock(snapshot);
  TPerfObjectList objects(snapshot);
  for (const char* name : {"Process", "Memory", "Thread"}) {
    TRefPtr<TPerfObject> object = objects.GetObjectByName(name);
    if (object == nullptr) continue;
    object->FindInstance("svchost#1", &objects);
    object->GetSingleCounter("Available Bytes");
    TPtrArray<TRefPtr<TPerfCounter>> counters;
    object->CollectCounters(counters);
  }
  TPerfSample sample;
  const TString instance("svchost");
  PerfSampleCounter(sample, "Process", "ID Process", &instance, host.Get(), "fuzz");
  PerfSampleCounter(sample, "Memory", "Available Bytes", nullptr, host.Get(), "fuzz");
  return 0;
}
