// TSmsExecutor: carries out an SMS job on the action thread: the job's text to each of its
// phone numbers in turn, each through its own TTavrixSMSThread (its own open and close of the
// GSM phone's port, read from the manager at that moment), one log line per number under the
// job's operator group. Made per job by the action thread's dispatch table; one thread.
#pragma once

#include "actions/TSmsJob.h"
#include "actions/TTavrixSMSThread.h"

namespace ov {

class IActionContext;

class TSmsExecutor {
 public:
  explicit TSmsExecutor(IActionContext& context,
                        const TTavrixSMSThread::TTimeouts& timeouts = TTavrixSMSThread::TTimeouts())
      : m_context(context), m_timeouts(timeouts) {}

  // Never throws: an error ends the job with "Unidentified error occured when sending SMS".
  void Execute(const TSmsJob& job);

 private:
  IActionContext& m_context;
  TTavrixSMSThread::TTimeouts m_timeouts;
};

}  // namespace ov
