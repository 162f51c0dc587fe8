// The manager's state of the one network scan that may run at a time (TAutoScanThread does
// the work).
#include <chrono>
#include <thread>

#include "core/TAutoScanThread.h"
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"

namespace ov {

bool TTavrixCore::StartAutoScan(const TString& prefix, uint32_t networkId,
                                const TString& classFilter, int32_t firstHost, int32_t lastHost,
                                TString& error) {
  // The number ends an IPv4 address: anything else would only produce addresses that
  // cannot exist (or a range long enough to keep the scan busy for hours).
  if (firstHost < 0 || firstHost > 255 || lastHost < 0 || lastHost > 255) {
    error = "Host numbers must lie between 0 and 255";
    return false;
  }
  m_autoScanProgress.store(0.0f);
  {
    std::lock_guard<std::mutex> hold(m_autoScanMutex);
    m_autoScanTarget = prefix;
  }
  if (!TAutoScanThread::StartNetworkScan(*this, prefix, networkId, classFilter, firstHost,
                                         lastHost)) {
    SetAutoScanRunning(false);
    error = "Failed to create autoscan thread";
    return false;
  }
  return true;
}

void TTavrixCore::SetAutoScanRunning(bool running) {
  m_autoScanRunning.store(running);
  m_autoScanCancel.store(false);
}

bool TTavrixCore::CancelAutoScan() {
  if (!m_autoScanRunning.load()) return false;
  m_autoScanCancel.store(true);
  return true;
}

void TTavrixCore::StopAutoScans() {
  (void)CancelAutoScan();
  const auto anyObjectScan = [this] {
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    // A lock that cannot be had is not waited for again and again.
    if (!objects.Lock(kLockTimeoutMs)) return false;
    for (const TRefPtr<TTavrixObject>& object : m_objectStore.GetObjects()) {
      if (object->IsAutoScanRunning()) return true;
    }
    return false;
  };
  // No time limit, as for every other thread of the stop: a scan ends once its probes have
  // ended, and the probes keep their own time-outs.
  while (IsAutoScanRunning() || anyObjectScan()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ReportStopPending(10000);
  }
}

void TTavrixCore::AddAutoScanProgress(float percent) {
  float now = m_autoScanProgress.load();
  while (!m_autoScanProgress.compare_exchange_weak(now, now + percent)) {
  }
}

TString TTavrixCore::GetAutoScanLog() const {
  std::lock_guard<std::mutex> hold(m_autoScanMutex);
  return m_autoScanResult;
}

void TTavrixCore::AppendAutoScanLog(const TString& html) {
  std::lock_guard<std::mutex> hold(m_autoScanMutex);
  m_autoScanResult += html;
}

void TTavrixCore::ClearAutoScanLog() {
  std::lock_guard<std::mutex> hold(m_autoScanMutex);
  m_autoScanResult = "";
}

TString TTavrixCore::GetAutoScanTarget() const {
  std::lock_guard<std::mutex> hold(m_autoScanMutex);
  return m_autoScanTarget;
}

}  // namespace ov
