#include "statistics/TStatisticsBlockSource.h"

#include <fcntl.h>

#include <algorithm>

namespace ov {

bool TStatisticsBlockSource::Open() {
  if (m_fileSystem.Open(m_name.Str(), O_RDONLY | O_CLOEXEC, 0, false, m_file)) return false;
  if (m_fileSystem.GetLength(m_file, m_length) || m_length < 0) {
    m_file = platform::File();
    return false;
  }
  return true;
}

size_t TStatisticsBlockSource::Prefetch(uint32_t first, uint32_t last, size_t needed,
                                        size_t blocks, size_t budget) {
  if (needed == 0 || blocks == 0 || first > last || static_cast<int64_t>(first) >= m_length) {
    return 0;
  }
  const int64_t end = std::min<int64_t>(m_length, int64_t{last} + static_cast<int64_t>(kWindow));
  const auto size = static_cast<size_t>(end - first);
  // The blocks the part holds, were they spread evenly over the file.
  const double held = static_cast<double>(blocks) * static_cast<double>(size) /
                      static_cast<double>(m_length);
  if (size > budget || static_cast<double>(needed * kDenseShare) < held) return 0;
  if (m_ahead.Allocate(size)) return 0;
  size_t got = 0;
  ++m_fileReads;
  if (m_fileSystem.ReadAt(m_file, m_ahead.Data(), size, first, got) || got == 0) {
    m_ahead = platform::MappedMemory();
    return 0;
  }
  m_aheadStart = first;
  m_aheadSize = got;
  return size;
}

const uint8_t* TStatisticsBlockSource::Read(int64_t offset, size_t size) {
  if (offset < 0) return nullptr;
  const auto inside = [&](int64_t start, size_t length) {
    return offset >= start && static_cast<uint64_t>(offset - start) + size <= length;
  };
  if (m_aheadSize > 0 && inside(m_aheadStart, m_aheadSize)) {
    return m_ahead.Data() + (offset - m_aheadStart);
  }
  if (m_windowStart >= 0 && inside(m_windowStart, m_window.size())) {
    return m_window.data() + (offset - m_windowStart);
  }
  if (!m_file.IsOpen()) return nullptr;
  m_window.resize(std::max(size, kWindow));
  size_t got = 0;
  ++m_fileReads;
  const bool failed =
      static_cast<bool>(m_fileSystem.ReadAt(m_file, m_window.data(), m_window.size(), offset, got));
  m_window.resize(failed ? 0 : got);
  m_windowStart = offset;
  if (failed || got < size) return nullptr;
  return m_window.data();
}

}  // namespace ov
