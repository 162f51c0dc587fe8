// TFlatReportItem<Item, kItemType>: the common part of the report items whose settings block is
// one flat field table (comments, images): the block's load and save, the copy with a new id,
// the short description and the link of the item's properties page. `Item` names its block
// (kBlockName), its field table (kFields), its page (kInfoPage) and the text it is described by
// (DescribedText). Guarded like every report item by the manager's reports lock.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TIdCounter.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TReportItem.h"

namespace ov {

// The first 30 characters of a text and "..." when it is longer; the text itself otherwise.
TString ShortItemDescription(const TString& text);

template <class Item, uint32_t kItemType>
class TFlatReportItem : public TReportItem {
 public:
  TFlatReportItem& operator=(const TFlatReportItem&) = delete;

  // The described text, cut to 30 characters and "..." when longer.
  TString GetDescription(const TParameterName&) const override {
    return ShortItemDescription(Self().DescribedText());
  }
  TString GetInfoLink(uint32_t reportId) const override {
    return TString::Formatted("%s&reportid=%u&itemid=%u", Item::kInfoPage, reportId, m_id);
  }
  TString GetEditLink(uint32_t reportId) const override { return GetInfoLink(reportId); }
  void Load(TDataFile& file) override {
    LoadBlock(file, static_cast<Item&>(*this), Item::kFields);
    GetIdCounter().Raise(m_id);
  }
  bool Save(TDataFile& file) const override {
    SaveBlock(file, Item::kBlockName, Self(), Item::kFields);
    return true;
  }
  TRefPtr<TReportItem> CopyWithNewId() const override {
    return TRefPtr<TReportItem>(new Item(Self()));
  }

 protected:
  TFlatReportItem() : TReportItem(kItemType) {}
  // A copy is a new item: it takes a new id and starts unshared.
  TFlatReportItem(const TFlatReportItem&) : TReportItem(kItemType) {
    m_id = GetIdCounter().NextId();
  }

 private:
  const Item& Self() const { return static_cast<const Item&>(*this); }
};

}  // namespace ov
