// TReportStore: the reports, the report templates and the id of the default template
// (REPORTT_DID). Owned by the model (TModel::GetReportStore) and guarded by the reports
// lock, which the caller holds: as a reader to find, as a writer to add or remove. Not
// thread-safe on its own. Records are handed out with a reference, so a caller may keep one
// after the lock is released. Repairs that read objects stay with the manager.
#pragma once

#include <cstdint>

#include "core/TListLocks.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "model/TReport.h"
#include "model/TReportColorScheme.h"
#include "model/TReportTemplate.h"

namespace ov {

class TDataFile;

class TReportStore {
 public:
  // `locks` is the manager's one set; the store uses its reports lock.
  explicit TReportStore(TListLocks::TSet& locks) : m_locks(locks) {}
  TReportStore(const TReportStore&) = delete;
  TReportStore& operator=(const TReportStore&) = delete;

  // ---- Reports ----
  // Gives the report a new id when asked and appends it; true.
  bool AddReport(const TRefPtr<TReport>& report, bool assignNewId);
  TRefPtr<TReport> FindReport(uint32_t id) const;
  // Null out of range.
  TRefPtr<TReport> GetReport(int index) const;
  int GetReportCount() const { return m_reports.GetCount(); }
  // Removes the report only.
  void DeleteReport(uint32_t id);
  // Appends every report with a graph input of the agent, each once.
  void GetReportsUsingAgent(uint32_t agentId, TPtrArray<TRefPtr<TReport>>& reports) const;
  // Removes every graph input of the agent from every report.
  void RemoveAgentFromReports(uint32_t agentId);

  // ---- Report templates ----
  // Gives the template a new id and appends it; the first one becomes the default. True.
  bool AddReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate);
  // Appends a template read from the settings: its id kept, the stored default id left alone.
  void AddLoadedReportTemplate(const TRefPtr<TReportTemplate>& reportTemplate);
  TRefPtr<TReportTemplate> FindReportTemplate(uint32_t id) const;
  // Null out of range.
  TRefPtr<TReportTemplate> GetReportTemplate(int index) const;
  int GetReportTemplateCount() const { return m_reportTemplates.GetCount(); }
  // Removes the template only; the reports that named it are the manager's repair
  // (DeleteReportTemplate).
  void RemoveReportTemplate(uint32_t id);
  // The default template; the first one when the default id names none; null when there are
  // none.
  TRefPtr<TReportTemplate> GetDefaultReportTemplate() const;
  // REPORTT_DID.
  uint32_t GetDefaultReportTemplateId() const {
    return static_cast<uint32_t>(m_defaultReportTemplateId);
  }
  void SetDefaultReportTemplateId(uint32_t id) {
    m_defaultReportTemplateId = static_cast<int32_t>(id);
  }
  // The colours of the template's reports: its own scheme (scheme id 99) or the built-in one of
  // its scheme id; false when there is no such scheme.
  static bool GetReportColors(const TReportTemplate& reportTemplate, TReportColorScheme& colors);
  // The built-in colour scheme 1, 2 or 3; null for any other id.
  static const TReportColorScheme* FindReportColorScheme(uint32_t id);

  // Writes the block of every template, then of every report, each in list order.
  void SaveReports(TDataFile& file) const;

  TReadWriteLock& GetLock() { return m_locks.Get(TListLocks::kReports); }

 private:
  TListLocks::TSet& m_locks;
  TPtrArray<TRefPtr<TReport>> m_reports;
  TPtrArray<TRefPtr<TReportTemplate>> m_reportTemplates;
  int32_t m_defaultReportTemplateId = -1;  // REPORTT_DID
};

}  // namespace ov
