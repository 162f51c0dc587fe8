// Builds a performance data block in the layout of PerfDataLayout.h: objects with counter
// definitions and either instances (each with a UTF-16 name and its counter values) or one
// counter block. The local performance source builds its blocks with it; tests build crafted
// ones. One thread per builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ov::platform {

struct PerfCounterSpec {
  uint32_t nameIndex = 0;
  uint32_t type = 0;
  uint32_t size = 4;  // bytes of data; 1, 2, 4 and 8 carry a value, other sizes zeros
};

class PerfBlockBuilder {
 public:
  PerfBlockBuilder(int64_t perfTime, int64_t perfFreq, int64_t perfTime100nSec);

  // Starts an object. Without instances it has one counter block (values from SetValues,
  // zero until then); with instances it has what AddInstance adds, maybe none.
  void AddObject(uint32_t nameIndex, std::vector<PerfCounterSpec> counters, bool hasInstances);
  // REQUIRES: the current object has instances; values[i] is counter i's (missing: 0).
  void AddInstance(const std::string& name, const std::vector<uint64_t>& values,
                   uint32_t parentObjectIndex = 0, uint32_t parentInstance = 0);
  // REQUIRES: the current object has no instances.
  void SetValues(const std::vector<uint64_t>& values);

  // The block; the builder is empty afterwards.
  std::vector<uint8_t> Finish();

 private:
  struct Object {
    uint32_t nameIndex = 0;
    std::vector<PerfCounterSpec> counters;
    std::vector<uint32_t> offsets;  // of each counter in the counter block
    uint32_t counterBlockLength = 0;
    bool hasInstances = false;
    int32_t instanceCount = 0;
    std::vector<uint8_t> body;  // instances, or the one counter block
  };
  void AppendCounterBlock(std::vector<uint8_t>& out, const Object& object,
                          const std::vector<uint64_t>& values) const;

  int64_t m_perfTime;
  int64_t m_perfFreq;
  int64_t m_perfTime100nSec;
  std::vector<Object> m_objects;
};

// The counter-name index text of the pairs: "<index>\0<name>\0" each, then "\0".
std::vector<uint8_t> BuildCounterNameText(
    const std::vector<std::pair<uint32_t, std::string>>& names);

}  // namespace ov::platform
