// TReportRunList: the report runs in progress, one per requester name (compared exactly). The
// check for a run of a name and the registration of a new one are one step under the list's
// lock, so two requests of one requester can never both start a run. Thread-safe; the lock is
// held only inside each operation.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "core/TReportRun.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TReportRunList {
 public:
  TReportRunList();
  TReportRunList(const TReportRunList&) = delete;
  TReportRunList& operator=(const TReportRunList&) = delete;

  // Registers a new run of that name; none when a run of that name is registered.
  TRefPtr<TReportRun> Add(const TString& name, uint32_t id);
  // The run of that name, or none; `status` is written only when one is found.
  TRefPtr<TReportRun> Find(const TString& name, uint32_t& status) const;
  TRefPtr<TReportRun> Find(const TString& name) const;
  // True when a run of that name was removed (the report thread, when it has finished).
  bool Remove(const TString& name);
  // Removes exactly this run (not a later one of the same name); true when it was registered.
  bool Remove(const TReportRun& run);
  int GetCount() const;
  // Clears the running flag of every registered run (the manager stops): each report thread
  // ends at its next check instead of finishing its build.
  void CancelAll();

  // Tests only: called inside Add with the list's lock held, after the check found no run of
  // the name and before the new run is registered.
  void SetRegisterHook(std::function<void(const TString& name)> hook);

 private:
  int IndexOf(const TString& name) const;

  mutable std::mutex m_mutex;
  TPtrArray<TRefPtr<TReportRun>> m_runs;
  std::function<void(const TString&)> m_registerHook;
};

}  // namespace ov
