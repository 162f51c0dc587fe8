#include "foundation/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/MappedMemory.h"

namespace ov {

void ZeroBlocksFrom(std::vector<platform::MappedMemory>& blocks, std::size_t blockSize,
                    std::uint64_t from) {
  const auto first = static_cast<std::size_t>(from / blockSize);
  const auto skip = static_cast<std::size_t>(from % blockSize);
  if (first >= blocks.size()) return;
  ParallelFor(blocks.size() - first, [&](std::size_t i) {
    const std::size_t start = i == 0 ? skip : 0;
    std::memset(blocks[first + i].Data() + start, 0, blockSize - start);
  });
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t index)>& body) {
  if (count == 0) return;
  const std::size_t cores = std::max<unsigned>(1, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({count, cores, kMaxParallelThreads});
  // Indexes are handed out one at a time, so a thread that the machine slows down takes fewer.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}

}  // namespace ov
