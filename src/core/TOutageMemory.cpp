#include "core/TOutageMemory.h"

namespace ov {

bool TOutageMemory::Look(int underWay) {
  if (underWay > m_peak) m_peak = underWay;
  if (m_peak < kOutageTests || underWay > m_peak / 4) return false;
  m_peak = underWay;
  return true;
}

}  // namespace ov
