// The manager's view of the performance-data reader: one cached performance-data host per
// computer name, built and destroyed with the manager. The command interface reads the local
// computer's counters and process list through it; agents and pages reach it through their
// context and take the host record for the queries. Owned by the manager; callable from any
// thread.
#pragma once

#include <cstdint>

#include "core/TPerfHost.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class IPerfDataReader {
 public:
  virtual ~IPerfDataReader() = default;

  // The record of a host, made and loaded on the first call for its name (names are told
  // apart byte for byte, case included); null when its counter names cannot be loaded (on
  // this platform: any host but this one), and the next call tries again.
  virtual TRefPtr<TPerfHost> GetHost(const TString& hostName) = 0;
  // Connects to the host's share with the account before its data is read: 0, or an error
  // number (1326: wrong user name or password). An empty user name or password connects
  // nothing and gives 0.
  virtual int32_t ConnectIpcShare(const TString& host, const TString& user,
                                  const TString& password) = 0;
  // The current value of one performance counter of a host; counters whose type counts
  // over time are sampled twice, a second apart. False when the host's counter names cannot
  // be loaded, the counter does not exist or its type gives no value.
  virtual bool GetCounterValue(double& value, const TString& hostName, const TString& objectName,
                               const TString& counterName, const TString& instanceName) = 0;
  // Appends the instance names of the performance object "Process" of a host.
  virtual bool ListProcesses(TPtrArray<TString>& names, const TString& hostName) = 0;
};

}  // namespace ov
