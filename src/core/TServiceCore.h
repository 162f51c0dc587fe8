// What the service run loop needs of the central manager: start it and shut it down; the
// object's destruction destroys the manager. src/app/ hands TTavrixService a factory that
// builds the manager with its concrete subsystems, so the service host never depends on them.
#pragma once

#include <functional>
#include <memory>

#include "core/IServiceStatus.h"

namespace ov {

class TServiceCore {
 public:
  virtual ~TServiceCore() = default;
  // Start-up (settings load, then the threads and servers). False, or an exception, means the
  // start failed; the service then shuts the manager down and ends.
  virtual bool Start() = 0;
  // Ends every thread of the manager; called once, also after a failed Start.
  virtual void Shutdown() = 0;
  // After Shutdown: true when a test that hung was given up and may still be running on the
  // manager's model, which then must not be destroyed.
  virtual bool HasAbandonedThreads() const { return false; }
};

// Builds the manager, which reports its shutdown to `status` (the service host); may throw,
// which the service treats as "no manager".
using TServiceCoreFactory = std::function<std::unique_ptr<TServiceCore>(IServiceStatus& status)>;

}  // namespace ov
