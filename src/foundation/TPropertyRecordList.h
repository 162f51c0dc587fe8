// TPropertyRecordList: the rows of a data operation's result, records held by value in the
// order added. One thread at a time.
#pragma once

#include <utility>

#include "foundation/TPropertyRecord.h"
#include "foundation/TPtrArray.h"

namespace ov {

class TPropertyRecordList {
 public:
  // Appends a copy of the record (its pairs copied, its children shared).
  void AddTail(const TPropertyRecord& record) { m_records.Add(record); }
  void AddTail(TPropertyRecord&& record) { m_records.Add(std::move(record)); }
  int GetCount() const { return m_records.GetCount(); }
  // REQUIRES: 0 <= index < GetCount().
  const TPropertyRecord& GetAt(int index) const { return m_records.GetAt(index); }
  TPropertyRecord& GetAt(int index) { return m_records.GetAt(index); }
  void RemoveAll() { m_records.DeleteData(); }

 private:
  TPtrArray<TPropertyRecord> m_records;
};

}  // namespace ov
