#include "clients/perf/TPerfCounter.h"

#include <utility>

#include "platform/PerfDataLayout.h"

namespace ov {

TPerfCounter::TPerfCounter(TString name, uint32_t type, std::vector<uint8_t> data)
    : m_name(std::move(name)), m_type(type), m_data(std::move(data)) {}

bool TPerfCounter::ReadUnsigned(uint64_t& value) const {
  switch (m_data.size()) {
    case 1:
      value = m_data[0];
      return true;
    case 2:
      value = static_cast<uint64_t>(m_data[0]) | static_cast<uint64_t>(m_data[1]) << 8;
      return true;
    case 4:
      value = platform::LoadU32(m_data.data());
      return true;
    case 8:
      value = platform::LoadU64(m_data.data());
      return true;
    default:
      return false;
  }
}

bool TPerfCounter::GetLargeValue(uint64_t& value) const {
  if (IsTextType(m_type) || m_data.size() != 8) return false;
  value = platform::LoadU64(m_data.data());
  return true;
}

bool TPerfCounter::GetValue(double& value) const {
  uint64_t raw = 0;
  if (IsTextType(m_type) || !ReadUnsigned(raw)) return false;
  value = static_cast<double>(raw);
  return true;
}

bool TPerfCounter::GetDouble(double& value) const {
  uint64_t raw = 0;
  if (m_type == 0x800 || !ReadUnsigned(raw)) return false;
  value = static_cast<double>(raw);
  return true;
}

bool TPerfCounter::GetInteger(int64_t& value) const {
  uint64_t raw = 0;
  if (m_type == 0x800 || !ReadUnsigned(raw)) return false;
  value = static_cast<int64_t>(raw);
  return true;
}

}  // namespace ov
