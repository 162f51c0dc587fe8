// The manager's view of the report thread that carries out one report run. GenerateReport
// makes it suspended through the core factory, hands it the run's settings, the private copy
// of the report and the registered run, then starts it; the thread deletes itself when it
// ends. When it has finished (done, failed or cancelled) it removes its run from the manager's
// run list by the requester's name. It keeps the manager's thread ticket until it no longer
// touches the manager.
#pragma once

#include <cstdint>

#include "core/TReportRun.h"
#include "core/TReportRunSettings.h"
#include "core/TThreadRegistry.h"
#include "foundation/TRefPtr.h"
#include "model/TReport.h"
#include "platform/Thread.h"

namespace ov {

class IReportThread : public platform::Thread {
 public:
  using platform::Thread::Thread;

  virtual void SetSettings(const TReportRunSettings& settings) = 0;
  // The report copy (null when the report id named no report: the run then fails on its
  // own) and the time the report is made for (seconds since 1970). Drops any earlier copy.
  virtual void SetReport(const TRefPtr<TReport>& report, int64_t reportTime) = 0;
  // The registered run; the thread watches its running flag. Drops any earlier run.
  virtual void SetRun(const TRefPtr<TReportRun>& run) = 0;

  // Kept by the base, so it is released after everything the derived thread holds.
  void SetTicket(TThreadRegistry::TTicket ticket) { m_ticket = std::move(ticket); }

 private:
  TThreadRegistry::TTicket m_ticket;
};

}  // namespace ov
