// Test helper: a list-lock set with a log semaphore of its own, for the guard or a store tested
// without a manager. One per test; its threads may share the set.
#pragma once

#include "core/TListLocks.h"
#include "platform/Semaphore.h"

namespace ov {

class TTestListLocks {
 public:
  TListLocks::TSet& Get() { return m_set; }
  platform::Semaphore& GetLogSemaphore() { return m_logSemaphore; }

 private:
  platform::Semaphore m_logSemaphore{1, 1};
  TListLocks::TSet m_set{m_logSemaphore};
};

}  // namespace ov
