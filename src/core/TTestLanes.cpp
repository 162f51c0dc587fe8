#include "core/TTestLanes.h"

#include "core/CTestThread.h"

namespace ov {

std::deque<CTestThread*>& TTestLanes::Lane(const CTestThread* test) {
  return m_lanes[test->IsAfterFailure() ? 1 : 0];
}

}  // namespace ov
