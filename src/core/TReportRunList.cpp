// The list of report runs in progress.
#include "core/TReportRunList.h"

namespace ov {

TReportRunList::TReportRunList() { m_runs.SetCapacity(20); }

int TReportRunList::IndexOf(const TString& name) const {
  for (int i = 0; i < m_runs.GetCount(); ++i) {
    if (m_runs[i]->GetName() == name) return i;
  }
  return -1;
}

TRefPtr<TReportRun> TReportRunList::Add(const TString& name, uint32_t id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (IndexOf(name) >= 0) return nullptr;
  if (m_registerHook) m_registerHook(name);
  TRefPtr<TReportRun> run(new TReportRun(name, id));
  m_runs.Add(run);
  return run;
}

TRefPtr<TReportRun> TReportRunList::Find(const TString& name, uint32_t& status) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  const int index = IndexOf(name);
  if (index < 0) return nullptr;
  status = m_runs[index]->GetStatus();
  return m_runs[index];
}

TRefPtr<TReportRun> TReportRunList::Find(const TString& name) const {
  uint32_t status = 0;
  return Find(name, status);
}

bool TReportRunList::Remove(const TString& name) {
  std::lock_guard<std::mutex> hold(m_mutex);
  const int index = IndexOf(name);
  if (index < 0) return false;
  m_runs.RemoveAt(index);
  return true;
}

bool TReportRunList::Remove(const TReportRun& run) {
  std::lock_guard<std::mutex> hold(m_mutex);
  for (int i = 0; i < m_runs.GetCount(); ++i) {
    if (m_runs[i].Get() == &run) {
      m_runs.RemoveAt(i);
      return true;
    }
  }
  return false;
}

int TReportRunList::GetCount() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_runs.GetCount();
}

void TReportRunList::CancelAll() {
  std::lock_guard<std::mutex> hold(m_mutex);
  for (const TRefPtr<TReportRun>& run : m_runs) run->Cancel();
}

void TReportRunList::SetRegisterHook(std::function<void(const TString&)> hook) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_registerHook = std::move(hook);
}

}  // namespace ov
