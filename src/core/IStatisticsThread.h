// The manager's view of the statistics thread, which stores the collected statistics every
// 900 s. The manager creates it suspended, starts it when it resumes and joins it at shutdown
// (it ends by itself once the manager's running flag is clear). ForceFlush is called from any
// thread.
#pragma once

#include "platform/Thread.h"

namespace ov {

class IStatisticsThread : public platform::Thread {
 public:
  using platform::Thread::Thread;

  // Moves the time of the last store back by 900 s, so that the next check stores.
  virtual void ForceFlush() = 0;
};

}  // namespace ov
