// THostControlExecutor: carries out the jobs that act on a machine through its management
// interfaces: service control (types 7 stop, 8 start, 9 pause, 10 continue, 15 restart) through
// TTavrixServiceCtrl, clearing an event log (type 12) of the event store, and net send (type
// 13). Only this host is served; other hosts and net send fail with their "not supported on
// this platform" texts. One log line per job under the job's operator group. Made per job by
// the action thread's dispatch table; one thread.
#pragma once

#include <cstdint>
#include <string>

#include "actions/TClearEventLogJob.h"
#include "actions/TNetSendJob.h"
#include "actions/TServiceControlJob.h"
#include "foundation/TString.h"

namespace ov {

class IActionContext;

class THostControlExecutor {
 public:
  // The event store's folder in the root folder (the one the event log agents read).
  static constexpr const char* kEventStoreFolder = "eventlog";
  // "Cannot read the event log: %s" style text: the error text, then the system's.
  static constexpr uint32_t kEventLogErrorText = 49;

  explicit THostControlExecutor(IActionContext& context) : m_context(context) {}

  void ExecuteServiceControlJob(const TServiceControlJob& job);
  void ExecuteClearEventLogJob(const TClearEventLogJob& job);
  void ExecuteNetSendJob(const TNetSendJob& job);

  // The server name a net send goes through: empty stays empty (this machine), a name
  // without a leading backslash gets two in front.
  static TString NetSendServerName(const TString& server);
  // The log line of a net send's result for the recipient.
  static TString NetSendResultText(uint32_t result, const TString& recipient);

 private:
  IActionContext& m_context;
};

}  // namespace ov
