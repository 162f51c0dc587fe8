#include "model/TReportItem.h"

#include "foundation/TIdCounter.h"

namespace ov {

TString TReportItem::TypeName(uint32_t type) {
  switch (type) {
    case kGraph:
      return "Graph";
    case kComment:
      return "Comment";
    case kImage:
      return "Image";
    default:
      return TString();
  }
}

TString TReportItem::GetDescription(const TParameterName&) const { return TString(); }
TString TReportItem::GetInfoLink(uint32_t) const { return "#"; }
TString TReportItem::GetEditLink(uint32_t) const { return "#"; }
void TReportItem::Load(TDataFile&) {}
bool TReportItem::Save(TDataFile&) const { return true; }

TRefPtr<TReportItem> TReportItem::CopyWithNewId() const {
  TRefPtr<TReportItem> copy = MakeRef<TReportItem>(m_type);
  copy->m_id = GetIdCounter().NextId();
  return copy;
}

}  // namespace ov
