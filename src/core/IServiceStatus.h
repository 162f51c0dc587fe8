// What the manager reports to the service host while it shuts down: stop-pending with a wait
// hint, so that the service manager keeps waiting, and information events. The service host
// implements it and outlives the manager; both calls may come from any thread and do nothing
// in a console run.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class IServiceStatus {
 public:
  virtual ~IServiceStatus() = default;

  virtual void ReportStopPending(uint32_t waitHintMs) = 0;
  virtual void ReportInformationEvent(const TString& text) = 0;
  // Asks the service to stop, as the service manager's stop control does (the administrator's
  // shutdown); the service's run loop then shuts the manager down. Returns at once.
  virtual void RequestStop() {}
};

}  // namespace ov
