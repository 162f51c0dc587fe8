// TReport: a report: name, description, template id, flags and an ordered list of items
// (graphs, comments, images), with its settings block REPORT_BEGIN. The manager keeps the
// reports under its reports lock; a report run works on a private copy (Clone).
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TReportGraph.h"
#include "model/TReportItem.h"

namespace ov {

class TDataFile;

class TReport : public TRefCounted {
 public:
  static constexpr const char* kBlockName = "REPORT_BEGIN";
  // Longest name a copy gets ("Copy of " + the name, cut).
  static constexpr int kMaxCopyName = 64;

  TReport() = default;

  // A deep copy with a new id; every item (and every input of a graph) copied with a new id.
  // The name is kept, or becomes "Copy of " + name cut to 64 characters.
  TRefPtr<TReport> Clone(bool keepName) const;

  // Items by reference; null when none matches or out of range.
  int GetItemCount() const { return m_items.GetCount(); }
  TRefPtr<TReportItem> GetItem(int index) const;
  TRefPtr<TReportItem> FindItem(uint32_t id) const;
  // The n-th graph item, counting graphs only; null when there are fewer.
  TRefPtr<TReportGraph> GetGraph(int n) const;
  int GetGraphCount() const;
  void AddItem(const TRefPtr<TReportItem>& item) { m_items.Add(item); }
  // Nothing when no item has the id.
  void RemoveItem(uint32_t id);
  // Swaps with the predecessor (up) or successor; nothing at that end or when not found.
  void MoveItem(uint32_t id, bool up);

  // Writes the entry REPORT_BEGIN and its sub-directory with every item's block.
  void Save(TDataFile& file) const;
  // The file stands at the REPORT_BEGIN entry: keys, then a graph, comment or image for each
  // of their blocks; raises the id counter to every loaded id.
  void Load(TDataFile& file);

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  uint32_t GetTemplateId() const { return m_templateId; }
  void SetTemplateId(uint32_t id) { m_templateId = id; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const TString& description) { m_description = description; }

 private:
  static const TDataFileField<TReport> kFields[5];

  uint32_t m_id = 0;          // REPORT_ID
  uint32_t m_templateId = 0;  // REPORT_TID
  uint32_t m_flags = 0;       // REPORT_FLAGS
  TString m_name;             // REPORT_NAME
  TString m_description;      // REPORT_DESCR
  TPtrArray<TRefPtr<TReportItem>> m_items;
};

}  // namespace ov
