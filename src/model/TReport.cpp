#include "model/TReport.h"

#include "foundation/Escaping.h"
#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "model/ReportIdList.h"
#include "model/TReportComment.h"
#include "model/TReportImage.h"

namespace ov {

const TDataFileField<TReport> TReport::kFields[5] = {
    {"REPORT_NAME", &TReport::m_name},
    {"REPORT_DESCR", &TReport::m_description},
    {"REPORT_TID", &TReport::m_templateId},
    {"REPORT_ID", &TReport::m_id},
    {"REPORT_FLAGS", &TReport::m_flags},
};

TRefPtr<TReport> TReport::Clone(bool keepName) const {
  TRefPtr<TReport> copy = MakeRef<TReport>();
  copy->m_id = GetIdCounter().NextId();
  // Cut by bytes, never inside a UTF-8 character: a half character would not show.
  copy->m_name =
      keepName ? m_name : TString(CutUtf8(("Copy of " + m_name).View(), kMaxCopyName));
  copy->m_description = m_description;
  copy->m_templateId = m_templateId;
  copy->m_flags = m_flags;
  for (const TRefPtr<TReportItem>& item : m_items) copy->m_items.Add(item->CopyWithNewId());
  return copy;
}

TRefPtr<TReportItem> TReport::GetItem(int index) const {
  if (index < 0 || index >= m_items.GetCount()) return nullptr;
  return m_items[index];
}

TRefPtr<TReportItem> TReport::FindItem(uint32_t id) const { return reportids::Find(m_items, id); }

TRefPtr<TReportGraph> TReport::GetGraph(int n) const {
  if (n < 0) return nullptr;
  for (const TRefPtr<TReportItem>& item : m_items) {
    if (item->GetType() != TReportItem::kGraph) continue;
    if (n-- == 0) return TRefPtr<TReportGraph>(static_cast<TReportGraph*>(item.Get()));
  }
  return nullptr;
}

int TReport::GetGraphCount() const {
  int count = 0;
  for (const TRefPtr<TReportItem>& item : m_items) {
    if (item->GetType() == TReportItem::kGraph) ++count;
  }
  return count;
}

void TReport::RemoveItem(uint32_t id) { reportids::Remove(m_items, id); }

void TReport::MoveItem(uint32_t id, bool up) { reportids::Move(m_items, id, up); }

void TReport::Save(TDataFile& file) const {
  SaveBlock(file, kBlockName, *this, kFields, [&] {
    for (const TRefPtr<TReportItem>& item : m_items) item->Save(file);
  });
}

void TReport::Load(TDataFile& file) {
  LoadBlock(file, *this, kFields, [&](const TString& name) {
    TRefPtr<TReportItem> item;
    if (name == TReportGraph::kBlockName) {
      item = TRefPtr<TReportItem>(new TReportGraph());
    } else if (name == TReportComment::kBlockName) {
      item = TRefPtr<TReportItem>(new TReportComment());
    } else if (name == TReportImage::kBlockName) {
      item = TRefPtr<TReportItem>(new TReportImage());
    } else {
      return false;
    }
    item->Load(file);
    m_items.Add(item);
    return true;
  });
  GetIdCounter().Raise(m_id);
}

}  // namespace ov

