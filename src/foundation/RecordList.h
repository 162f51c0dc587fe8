// Look-ups over the manager's record lists: arrays of references to records that carry an id
// (GetId) and, for some, a name. One set of loops for every list (operators, groups,
// networks, objects, action lists, templates, trees). The caller guards the list.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

// The position of the first record with that id, or -1.
template <typename T>
int IndexOfId(const TPtrArray<TRefPtr<T>>& list, uint32_t id) {
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i]->GetId() == id) return i;
  }
  return -1;
}

// The first record with that id, or null.
template <typename T>
T* FindById(const TPtrArray<TRefPtr<T>>& list, uint32_t id) {
  const int index = IndexOfId(list, id);
  return index < 0 ? nullptr : list[index].Get();
}

// The first record whose name (name(record), a TString) equals the text exactly; null for a
// null text.
template <typename T, typename NameOf>
T* FindByName(const TPtrArray<TRefPtr<T>>& list, const char* text, NameOf name) {
  if (text == nullptr) return nullptr;
  for (const TRefPtr<T>& record : list) {
    if (name(*record) == text) return record.Get();
  }
  return nullptr;
}

// The record at a 0-based position, or null outside the list.
template <typename T>
T* RecordAt(const TPtrArray<TRefPtr<T>>& list, int index) {
  if (index < 0 || index >= list.GetCount()) return nullptr;
  return list[index].Get();
}

// Appends the id of every record, in list order.
template <typename T>
void AppendIds(const TPtrArray<TRefPtr<T>>& list, TPtrArray<uint32_t>& ids) {
  for (const TRefPtr<T>& record : list) ids.Add(record->GetId());
}

}  // namespace ov
