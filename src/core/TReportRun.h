// TReportRun: one report run in progress, registered in the manager's run list under the name
// of whoever asked for it (an operator's login, or "$$tavrix" for the scheduler). Shared by
// reference between the list, the report thread and the report pages; every field is atomic,
// since the pages read and cancel it while the thread works.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TReportRun : public TRefCounted {
 public:
  TReportRun(const TString& name, uint32_t id) : m_name(name), m_id(id) {}

  const TString& GetName() const { return m_name; }
  // The report thread that carries out the run.
  uint32_t GetId() const { return m_id.load(); }
  void SetId(uint32_t id) { m_id.store(id); }
  // The run's progress as the report thread reports it (percent).
  uint32_t GetStatus() const { return m_status.load(); }
  void SetStatus(uint32_t status) { m_status.store(status); }
  // Cleared by a cancel; the report thread stops at its next check.
  bool IsRunning() const { return m_running.load(); }
  void Cancel() { m_running.store(false); }
  bool IsExport() const { return m_export.load(); }
  void SetExport(bool exportData) { m_export.store(exportData); }

 protected:
  ~TReportRun() override = default;

 private:
  const TString m_name;
  std::atomic<uint32_t> m_id;
  std::atomic<uint32_t> m_status{0};
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_export{false};
};

}  // namespace ov
