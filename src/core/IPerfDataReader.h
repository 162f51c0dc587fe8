// The manager's view of the performance-data reader: one cached performance-data host per
// computer name, built and destroyed with the manager. The command interface reads the local
// computer's counters and process list through it. Owned by the manager; callable from any
// thread.
#pragma once

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class IPerfDataReader {
 public:
  virtual ~IPerfDataReader() = default;

  // The current value of one performance counter of a host (the host's data is made and
  // cached on first use); counters whose name ends in "/Sec" are sampled twice. False when the
  // host's counter names cannot be loaded or the counter does not exist.
  virtual bool GetCounterValue(double& value, const TString& hostName, const TString& objectName,
                               const TString& counterName, const TString& instanceName) = 0;
  // Appends the instance names of the performance object "Process" of a host.
  virtual bool ListProcesses(TPtrArray<TString>& names, const TString& hostName) = 0;
};

}  // namespace ov
