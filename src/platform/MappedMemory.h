// MappedMemory: a block of memory taken straight from the system (an anonymous private
// mapping) and given back to it when freed. Large short-lived buffers (a settings file being
// written or read) then never stay behind in the allocator's heap, where they would raise the
// process's memory for good. The bytes start as zero. Move-only; one owner at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/Error.h"

namespace ov::platform {

class MappedMemory {
 public:
  MappedMemory() = default;
  ~MappedMemory() { Free(); }
  MappedMemory(MappedMemory&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
  MappedMemory& operator=(MappedMemory&& other) noexcept {
    if (this != &other) {
      Free();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
    }
    return *this;
  }
  MappedMemory(const MappedMemory&) = delete;
  MappedMemory& operator=(const MappedMemory&) = delete;

  // Maps `size` bytes (at least one page); the block held before is freed first.
  Error Allocate(std::size_t size);
  std::uint8_t* Data() const { return m_data; }
  std::size_t Size() const { return m_size; }

 private:
  void Free();

  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace ov::platform
