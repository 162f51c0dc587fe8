#include "clients/perf/TPerfDataReader.h"

#include <utility>

#include "clients/perf/PerfCounterValue.h"
#include "clients/perf/PerfListInstances.h"

namespace ov {

TPerfDataReader::TPerfDataReader(std::unique_ptr<platform::PerfSource> source,
                                 const platform::Clock& clock)
    : m_source(std::move(source)), m_clock(clock) {}

TPerfDataReader::~TPerfDataReader() = default;

TRefPtr<TPerfHost> TPerfDataReader::GetHost(const TString& hostName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const TRefPtr<TPerfHost>& host : m_hosts) {
    if (host->GetHostName() == hostName) return host;
  }
  // Loaded inside the lock, so two callers never load one host twice; a failed load leaves
  // nothing behind and the next call tries again.
  TRefPtr<TPerfHost> host = MakeRef<TPerfHost>();
  if (!host->LoadCounterIndex(hostName, *m_source)) return nullptr;
  m_hosts.push_back(host);
  return host;
}

int TPerfDataReader::GetHostCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_hosts.size());
}

int32_t TPerfDataReader::ConnectIpcShare(const TString& host, const TString& user,
                                         const TString& password) {
  if (user.IsEmpty() || password.IsEmpty()) return 0;
  return m_source->ConnectShare(host.Str(), user.Str(), password.Str());
}

bool TPerfDataReader::GetCounterValue(double& value, const TString& hostName,
                                      const TString& objectName, const TString& counterName,
                                      const TString& instanceName) {
  TRefPtr<TPerfHost> host = GetHost(hostName);
  if (host == nullptr) return false;
  TString unit;
  TString typeName;
  return PerfGetCounterValue(value, unit, objectName, counterName,
                             instanceName.IsEmpty() ? nullptr : &instanceName, typeName,
                             host.Get(), hostName, m_clock);
}

bool TPerfDataReader::ListProcesses(TPtrArray<TString>& names, const TString& hostName) {
  TRefPtr<TPerfHost> host = GetHost(hostName);
  return host != nullptr && PerfListProcesses(names, host.Get(), hostName);
}

}  // namespace ov
