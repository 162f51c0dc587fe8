// TReportItem: the base of the parts of a report (graphs, comments, images): a type and an id
// from the global id counter, the links of its pages and its settings block. Shared by
// reference between the report and the report runs; the manager's reports lock guards it.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TDataFile;

class TReportItem : public TRefCounted {
 public:
  static constexpr uint32_t kGraph = 1;
  static constexpr uint32_t kComment = 3;
  static constexpr uint32_t kImage = 4;

  // The name of a statistics parameter type (empty when the catalogue has none), as the pages
  // look it up for a graph's description.
  using TParameterName = std::function<TString(uint16_t type)>;

  explicit TReportItem(uint32_t type) : m_type(type) {}

  // "Graph", "Comment", "Image"; empty for other types.
  static TString TypeName(uint32_t type);

  uint32_t GetType() const { return m_type; }
  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }

  // The base item describes itself by nothing and links to "#".
  virtual TString GetDescription(const TParameterName& parameterName) const;
  virtual TString GetInfoLink(uint32_t reportId) const;
  virtual TString GetEditLink(uint32_t reportId) const;
  // The file stands at the item's block entry.
  virtual void Load(TDataFile& file);
  virtual bool Save(TDataFile& file) const;
  // A copy of the same kind with a new id from the global id counter.
  virtual TRefPtr<TReportItem> CopyWithNewId() const;

 protected:
  uint32_t m_type;
  uint32_t m_id = 0;
};

}  // namespace ov
