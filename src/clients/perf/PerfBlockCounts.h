// What a data block holds, found by walking all of it: objects, instances (with readable
// names), and counters with a readable value. For diagnostics, the walker's fuzz target and
// benchmarks: it touches every record the walkers can reach. Plain function; one thread.
#pragma once

#include <cstdint>

namespace ov {

class TPerfSnapshot;

struct TPerfBlockCounts {
  uint32_t objects = 0;
  uint32_t instances = 0;
  uint32_t namedInstances = 0;
  uint32_t counters = 0;
  uint64_t valueSum = 0;  // of every readable value, so the walk cannot be skipped
};

TPerfBlockCounts CountPerfBlock(const TPerfSnapshot& snapshot);

}  // namespace ov
