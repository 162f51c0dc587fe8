// TAutoScan: the state of the one network scan that may run at a time (TAutoScanThread does
// the work): its running and cancel flags, progress, HTML result log and address prefix.
// Owned by the manager (TTavrixCore::GetAutoScan); thread-safe: the flags and the progress are
// atomics, the log and the target are copied under the scan's own mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/TListLocks.h"
#include "foundation/TString.h"

namespace ov {

class TTavrixCore;

class TAutoScan {
 public:
  // REQUIRES: core and locks outlive this object.
  TAutoScan(TTavrixCore& core, TListLocks::TSet& locks);
  TAutoScan(const TAutoScan&) = delete;
  TAutoScan& operator=(const TAutoScan&) = delete;

  // A network scan of prefix + first ... prefix + last (host numbers 0 to 255; a first above
  // the last tries none). False with the reason in error when it cannot start. The caller
  // tests IsRunning first.
  bool Start(const TString& prefix, uint32_t networkId, const TString& classFilter,
             int32_t firstHost, int32_t lastHost, TString& error);
  bool IsRunning() const { return m_running.load(); }
  // Sets the running flag and clears the cancel flag.
  void SetRunning(bool running);
  // The cancel request: true (and the scan ends at its next check) when a scan runs.
  bool Cancel();
  bool IsCancelled() const { return m_cancel.load(); }
  // The stop: cancels the network scan and waits, without limit, until it and every object
  // scan have ended; `pending` runs every 100 ms of the wait. REQUIRES: the caller holds no
  // list lock.
  void CancelAndWait(const std::function<void()>& pending);
  // Percent done of the running (or last) scan.
  float GetProgress() const { return m_progress.load(); }
  void SetProgress(float percent) { m_progress.store(percent); }
  void AddProgress(float percent);
  // The scan's HTML result lines (every value in them escaped) and its address prefix.
  TString GetLog() const;
  void AppendLog(const TString& html);
  void ClearLog();
  TString GetTarget() const;
  // How long the scan waits for a found host's MAC address.
  static constexpr std::chrono::milliseconds kMacLookupTimeout{3000};

 private:
  TTavrixCore& m_core;
  TListLocks::TSet& m_listLocks;
  mutable std::mutex m_mutex;  // m_result, m_target
  TString m_result;
  TString m_target;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<float> m_progress{0.0f};
};

}  // namespace ov
