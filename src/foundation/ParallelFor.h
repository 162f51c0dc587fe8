// ParallelFor: runs a body once for every index of a range on a few short-lived threads (the
// caller's among them), for CPU-bound work over independent parts of one buffer. Returns when
// every index is done. The body must not throw; it runs concurrently for different indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov {

namespace platform {
class MappedMemory;
}  // namespace platform

// At most this many threads work on one range: the machine is shared with the monitor's own
// threads.
constexpr std::size_t kMaxParallelThreads = 8;

void ParallelFor(std::size_t count, const std::function<void(std::size_t index)>& body);

// Zeroes blocks of blockSize bytes, seen as one run of bytes, from byte `from` to their end, in
// parallel: fresh memory faults in here, not later under a caller's locks.
void ZeroBlocksFrom(std::vector<platform::MappedMemory>& blocks, std::size_t blockSize,
                    std::uint64_t from);

}  // namespace ov
