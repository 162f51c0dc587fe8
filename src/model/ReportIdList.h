// Lookups and moves by id over the arrays of report records (a report's items, a graph's
// inputs), which all keep their records by reference and carry an id. Header-only helpers of
// the report records; the caller guards the array.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/RecordList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"

namespace ov::reportids {

template <typename T>
TRefPtr<T> Find(const TPtrArray<TRefPtr<T>>& records, uint32_t id) {
  const int index = IndexOfId(records, id);
  return index < 0 ? TRefPtr<T>() : records[index];
}

// Removes the first record with the id (later ones move up); nothing when none has it.
template <typename T>
void Remove(TPtrArray<TRefPtr<T>>& records, uint32_t id) {
  const int index = IndexOfId(records, id);
  if (index >= 0) records.RemoveAt(index);
}

// Swaps the record with its predecessor (up) or successor; nothing at that end or when no
// record has the id.
template <typename T>
void Move(TPtrArray<TRefPtr<T>>& records, uint32_t id, bool up) {
  const int index = IndexOfId(records, id);
  if (index < 0) return;
  const int other = up ? index - 1 : index + 1;
  if (other < 0 || other >= records.GetCount()) return;
  std::swap(records[index], records[other]);
}

}  // namespace ov::reportids
