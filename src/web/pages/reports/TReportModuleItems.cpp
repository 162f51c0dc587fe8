// The report module's item operations: comment and image items read and stored, any item
// moved or removed. Each works under the reports lock alone and copies what it hands out
// while it holds it; the settings are marked after release.
#include <cstdint>
#include <functional>

#include "core/TModel.h"
#include "core/TReportStore.h"
#include "foundation/FileNames.h"
#include "foundation/TIdCounter.h"
#include "model/TReport.h"
#include "model/TReportComment.h"
#include "model/TReportImage.h"
#include "web/pages/reports/ReportFields.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {

namespace {

using TLocks = TListLocks;

// The report's item of that id and type; false with the message of what is missing. An item
// of another type counts as missing: a graph is never read or written as a comment.
bool FindTypedItem(const TReportStore& store, uint32_t reportId, uint32_t itemId, uint32_t type,
                   TRefPtr<TReport>& report, TRefPtr<TReportItem>& item, TString& error) {
  report = reportfields::FindReportOrFail(store, reportId, error);
  if (!report) return false;
  item = report->FindItem(itemId);
  if (!item || item->GetType() != type) {
    error = "Item has been deleted";
    return false;
  }
  return true;
}

}  // namespace

// Under the reports lock (writer): the comment or image `Item` of that id (0: a new one, given
// an id and appended), changed by `change`; the settings marked after release.
template <typename Item, typename Change>
bool TReportModule::StoreTypedItem(uint32_t reportId, uint32_t itemId, uint32_t type,
                                   TString& error, Change change) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    const TReportStore& store = m_context.GetModel().GetReportStore();
    TRefPtr<TReport> report;
    TRefPtr<TReportItem> item;
    if (itemId == 0) {
      report = reportfields::FindReportOrFail(store, reportId, error);
      if (!report) return false;
      item = TRefPtr<TReportItem>(new Item());
      item->SetId(GetIdCounter().NextId());
      report->AddItem(item);
    } else if (!FindTypedItem(store, reportId, itemId, type, report, item, error)) {
      return false;
    }
    change(static_cast<Item&>(*item));
  }
  m_context.SaveSettings(false);
  return true;
}

// Under the reports lock (writer): `change` on the report; the settings marked after release.
bool TReportModule::ChangeReport(uint32_t reportId, TString& error,
                                 const std::function<void(TReport&)>& change) {
  {
    TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kWrite}});
    if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
    const TRefPtr<TReport> report =
        reportfields::FindReportOrFail(m_context.GetModel().GetReportStore(), reportId, error);
    if (!report) return false;
    change(*report);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TReportModule::GetCommentItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                                   TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  TRefPtr<TReport> report;
  TRefPtr<TReportItem> item;
  if (!FindTypedItem(m_context.GetModel().GetReportStore(), reportId, itemId, TReportItem::kComment,
                     report, item, error)) {
    return false;
  }
  const TReportComment& comment = static_cast<const TReportComment&>(*item);
  result.AddPair("id", TString::Formatted("%u", comment.GetId()));
  result.AddPair("text", comment.GetText());
  result.AddPair("flags", TString::Formatted("%u", comment.GetFlags()));
  result.AddPair("alignsel", TString::Formatted("alignoption_%u_sel", comment.GetAlignment()));
  result.AddPair("fontsizesel", TString::Formatted("fontoption_%u_sel", comment.GetFont()));
  return true;
}

bool TReportModule::GetImageItem(uint32_t reportId, uint32_t itemId, TNameValueList& result,
                                 TString& error) {
  TLocks guard(m_context.GetListLocks(), {{TLocks::kReports, TLocks::kRead}});
  if (!LockOrFail(guard, m_lockTimeoutMs, error)) return false;
  TRefPtr<TReport> report;
  TRefPtr<TReportItem> item;
  if (!FindTypedItem(m_context.GetModel().GetReportStore(), reportId, itemId, TReportItem::kImage,
                     report, item, error)) {
    return false;
  }
  const TReportImage& image = static_cast<const TReportImage&>(*item);
  result.AddPair("id", TString::Formatted("%u", image.GetId()));
  result.AddPair("image", image.GetImage());
  result.AddPair("placement", TString::Formatted("%u", image.GetPlacement()));
  return true;
}

bool TReportModule::StoreCommentItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                                     TString& error) {
  TString text = form.GetText("txtComment");
  text.Trim();
  if (text.GetLength() > kMaxComment) text = text.Left(kMaxComment);
  const int fontSize = form.GetInt("lstFontSize");
  const int alignment = form.GetInt("lstFontAlignType");
  return StoreTypedItem<TReportComment>(reportId, itemId, TReportItem::kComment, error,
                                        [&](TReportComment& comment) {
                                          comment.SetText(text);
                                          comment.SetFlags(0);
                                          comment.SetFont(static_cast<uint32_t>(fontSize));
                                          comment.SetAlignment(static_cast<uint32_t>(alignment));
                                        });
}

bool TReportModule::StoreImageItem(uint32_t reportId, uint32_t itemId, const TNameValueList& form,
                                   TString& error) {
  TString image = form.GetText("lstImage");
  image.Trim();
  // Report generation reads the file from the image folder by this name: a path is refused
  // here too, whatever the page checked.
  if (!image.IsEmpty() && SafeBaseName(image.View()) != image) {
    error = kImageNotFound;
    return false;
  }
  const uint16_t placement = static_cast<uint16_t>(form.GetInt("lstPlacement"));
  return StoreTypedItem<TReportImage>(reportId, itemId, TReportItem::kImage, error,
                                      [&](TReportImage& entry) {
                                        entry.SetImage(image);
                                        entry.SetPlacement(placement);
                                      });
}

bool TReportModule::MoveReportItem(uint32_t reportId, uint32_t itemId, bool up, TString& error) {
  return ChangeReport(reportId, error, [&](TReport& report) { report.MoveItem(itemId, up); });
}

bool TReportModule::DeleteReportItem(uint32_t reportId, uint32_t itemId, TString& error) {
  return ChangeReport(reportId, error, [&](TReport& report) { report.RemoveItem(itemId); });
}

}  // namespace ov
