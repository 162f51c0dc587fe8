// The manager's view of the action thread, which runs the queued action jobs one at a time.
// The manager creates it suspended, starts it when it resumes, and at shutdown joins it once
// the thread has emptied its queue and seen the cleared running flag. AddJob is called from
// any thread.
#pragma once

#include "platform/Thread.h"

namespace ov {

class TActionJob;

class IActionThread : public platform::Thread {
 public:
  using platform::Thread::Thread;

  // Appends the job to the queue (waiting at most 9000 ms for the queue); from then on the
  // queue owns it. False, leaving the queue and the job's ownership unchanged, on time-out.
  virtual bool AddJob(TActionJob* job) = 0;
};

}  // namespace ov
