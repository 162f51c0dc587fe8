// The state of the one network scan that may run at a time (TAutoScanThread does the work).
#include "core/TAutoScan.h"

#include <thread>

#include "core/TAutoScanThread.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"

namespace ov {

TAutoScan::TAutoScan(TTavrixCore& core, TListLocks::TSet& locks)
    : m_core(core), m_listLocks(locks) {}

bool TAutoScan::Start(const TString& prefix, uint32_t networkId, const TString& classFilter,
                      int32_t firstHost, int32_t lastHost, TString& error) {
  // The number ends an IPv4 address: anything else would only produce addresses that
  // cannot exist (or a range long enough to keep the scan busy for hours).
  if (firstHost < 0 || firstHost > 255 || lastHost < 0 || lastHost > 255) {
    error = "Host numbers must lie between 0 and 255";
    return false;
  }
  m_progress.store(0.0f);
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_target = prefix;
  }
  if (!TAutoScanThread::StartNetworkScan(m_core, prefix, networkId, classFilter, firstHost,
                                         lastHost)) {
    SetRunning(false);
    error = "Failed to create autoscan thread";
    return false;
  }
  return true;
}

void TAutoScan::SetRunning(bool running) {
  m_running.store(running);
  m_cancel.store(false);
}

bool TAutoScan::Cancel() {
  if (!m_running.load()) return false;
  m_cancel.store(true);
  return true;
}

void TAutoScan::CancelAndWait(const std::function<void()>& pending) {
  (void)Cancel();
  const auto anyObjectScan = [this] {
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    // A lock that cannot be had is not waited for again and again.
    if (!objects.Lock(TTavrixCore::kLockTimeoutMs)) return false;
    for (int n = 0; n < m_core.GetModel().GetObjectStore().GetObjectCount(); ++n) {
      if (m_core.GetModel().GetObjectStore().GetObject(n)->IsAutoScanRunning()) return true;
    }
    return false;
  };
  // No time limit, as for every other thread of the stop: a scan ends once its probes have
  // ended, and the probes keep their own time-outs.
  while (IsRunning() || anyObjectScan()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pending();
  }
}

void TAutoScan::AddProgress(float percent) {
  float now = m_progress.load();
  while (!m_progress.compare_exchange_weak(now, now + percent)) {
  }
}

TString TAutoScan::GetLog() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_result;
}

void TAutoScan::AppendLog(const TString& html) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_result += html;
}

void TAutoScan::ClearLog() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_result = "";
}

TString TAutoScan::GetTarget() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_target;
}

}  // namespace ov
