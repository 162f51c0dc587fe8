#include "platform/MappedMemory.h"

#include <sys/mman.h>

#include <cerrno>

namespace ov::platform {

Error MappedMemory::Allocate(std::size_t size) {
  Free();
  if (size == 0) size = 1;
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return Error::FromErrno("mmap", "anonymous memory", errno);
  // A large block in huge pages where the system allows them: a settings file of 100 MiB is
  // otherwise some 30,000 page faults, each a trip into the kernel. Only a hint.
  constexpr std::size_t kHugePage = 2 * 1024 * 1024;
  if (size >= kHugePage) (void)::madvise(data, size, MADV_HUGEPAGE);
  m_data = static_cast<std::uint8_t*>(data);
  m_size = size;
  return Error();
}

void MappedMemory::Free() {
  if (m_data != nullptr) ::munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}

}  // namespace ov::platform
