#include "core/TWaitingTests.h"

#include "core/CTestThread.h"

namespace ov {

std::deque<CTestThread*>& TWaitingTests::Lane(const CTestThread* test) {
  return m_lanes[test->IsAfterFailure() ? 1 : 0];
}

}  // namespace ov
