// The manager's view of its SNMP manager: built with the manager, its trap collector started
// when the manager resumes and stopped at shutdown. Owned by the manager; the implementation
// guards itself (its own semaphore).
#pragma once

#include "core/TSnmpTrap.h"
#include "foundation/TString.h"

namespace ov {

class ISnmpManager {
 public:
  virtual ~ISnmpManager() = default;

  // Starts listening for traps and the collector's trap thread; false when listening cannot
  // be started.
  virtual bool StartTrapCollector() = 0;
  // Stops the trap collector (waits for its thread without limit) and closes the management
  // session.
  virtual void Close() = 0;
  // Moves the collected traps whose agent address equals address1 or address2 (and whose
  // community equals `community` when that is not empty) into `traps`, in the order
  // received; true when at least one was moved. False, moving nothing, when the store's lock
  // is not had within 9000 ms.
  virtual bool GetTraps(const TString& address1, const TString& address2,
                        const TString& community, TSnmpTrapArray& traps) = 0;
};

}  // namespace ov
