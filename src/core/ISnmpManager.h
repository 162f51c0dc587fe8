// The manager's view of its SNMP manager: built with the manager, its trap collector started
// when the manager resumes and stopped at shutdown. Owned by the manager; the implementation
// guards itself (its own semaphore).
#pragma once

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
};

}  // namespace ov
