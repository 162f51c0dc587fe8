// TPerfDataReader: the manager's one performance-data reader: a cache of host records (the
// counter-name index of each host, loaded once on first use) over a performance source, and
// the command interface's counter query and process list. Owns its source. Thread-safe: one
// mutex guards the host list, including the loading of a new record.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/IPerfDataReader.h"
#include "core/TPerfHost.h"
#include "foundation/TRefPtr.h"
#include "platform/Clock.h"
#include "platform/PerfSource.h"

namespace ov {

class TPerfDataReader : public IPerfDataReader {
 public:
  // The clock paces the two samples of a counter that counts over time.
  explicit TPerfDataReader(std::unique_ptr<platform::PerfSource> source,
                           const platform::Clock& clock = platform::Clock::Real());
  ~TPerfDataReader() override;

  TRefPtr<TPerfHost> GetHost(const TString& hostName) override;
  int32_t ConnectIpcShare(const TString& host, const TString& user,
                          const TString& password) override;
  bool GetCounterValue(double& value, const TString& hostName, const TString& objectName,
                       const TString& counterName, const TString& instanceName) override;
  bool ListProcesses(TPtrArray<TString>& names, const TString& hostName) override;

  int GetHostCount() const;
  platform::PerfSource& GetSource() { return *m_source; }

 private:
  std::unique_ptr<platform::PerfSource> m_source;
  const platform::Clock& m_clock;
  mutable std::mutex m_mutex;              // m_hosts
  std::vector<TRefPtr<TPerfHost>> m_hosts;  // in order of creation
};

}  // namespace ov
