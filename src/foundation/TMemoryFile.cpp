#include "foundation/TMemoryFile.h"

#include <cstring>

namespace ov {

TMemoryFile::TMemoryFile() { DisableEncryption(); }

void TMemoryFile::Open(const TString&, const char*) {}

void TMemoryFile::Rename(const TString&, const TString&) {}

void TMemoryFile::Remove(const TString&) {}

std::uint32_t TMemoryFile::Read(void* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (m_position > m_data.size() || size > m_data.size() - m_position) {
    std::memset(buffer, 0, size);
    return 0;
  }
  std::memcpy(buffer, m_data.data() + m_position, size);
  m_position += size;
  return 1;
}

std::uint32_t TMemoryFile::Write(const void* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (m_position + size > m_data.size()) m_data.resize(m_position + size, 0);
  std::memcpy(m_data.data() + m_position, buffer, size);
  m_position += size;
  return size;
}

int TMemoryFile::Seek(std::int64_t offset, int origin) {
  std::int64_t position;
  switch (origin) {
    case 0:
      position = offset;
      break;
    case 1:
      position = static_cast<std::int64_t>(m_position) + offset;
      break;
    case 2:
      position = static_cast<std::int64_t>(m_data.size()) + offset;
      break;
    default:
      return -1;
  }
  if (position < 0) return -1;
  m_position = static_cast<std::uint64_t>(position);
  return 0;
}

}  // namespace ov
