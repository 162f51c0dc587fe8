// TPropertyRecord: a reference-counted record of name-value pairs (in the order added, names
// may repeat) and child records, which a data operation fills for one table row and a page
// method reads. A copy copies the pairs and shares the children; a move takes both. Look-ups by
// name go through the index of the record's shape (TPropertyShape) instead of scanning. Only
// the reference count is thread-safe; a record is filled and read by one thread at a time.
#pragma once

#include "foundation/TNameValue.h"
#include "foundation/TPropertyShape.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TNameValueList;

class TPropertyRecord : public TRefCounted {
 public:
  TPropertyRecord() = default;
  // Copies the pairs and takes a reference on every child (see CopyFrom).
  TPropertyRecord(const TPropertyRecord& other);
  TPropertyRecord& operator=(const TPropertyRecord& other);
  // Takes the pairs and children; the other record is left empty. A new object as to its
  // references, like a copy.
  TPropertyRecord(TPropertyRecord&& other) noexcept;
  TPropertyRecord& operator=(TPropertyRecord&& other) noexcept;

  // By value: temporaries (most names and values) are moved in.
  void AddValue(TString name, TString value);
  void AddValue(TString name, int value);
  // Appends a copy of every pair of the list, in order. Their names come from outside (form
  // fields), so the record leaves the shared shapes and its look-ups scan.
  void AddPairs(const TNameValueList& list);
  // The value of the first pair named exactly name (case-sensitive); false and *value emptied
  // when there is none.
  bool GetValue(const char* name, TString* value) const;
  // The n-th (0-based) pair named exactly name, or null.
  const TNameValue* FindNth(const char* name, int n) const;
  // The value of the first pair named exactly name; empty when there is none.
  TString GetText(const char* name) const {
    const TNameValue* pair = FindNth(name, 0);
    return pair != nullptr ? pair->GetValue() : TString();
  }
  // The leading decimal digits of the first pair named exactly name; `fallback` when none.
  int GetInt(const char* name, int fallback = 0) const {
    const TNameValue* pair = FindNth(name, 0);
    return pair != nullptr ? pair->GetInt() : fallback;
  }
  int GetPairCount() const { return m_pairs.GetCount(); }
  // Room for `pairs` pairs in all, taken at the next AddValue: a record that is known to get
  // many pairs then takes one block instead of growing through several (each growth was a
  // fresh block, and at a page of a thousand records the heap grew and shrank every time).
  void ReservePairs(int pairs) {
    if (pairs > m_pairs.GetCapacity()) m_pairs.SetCapacity(pairs);
  }
  // Room for `pairs` pairs in all, also below the array's first block of twenty: for records
  // known to stay small and kept by the thousand (the sort keys of a long list). One place
  // more than the pairs added: the array grows when its last place is taken.
  void LimitPairs(int pairs) { m_pairs.SetCapacity(pairs); }
  const TNameValue& GetPair(int index) const { return m_pairs.GetAt(index); }

  // Appends a new record copied from record and returns it (the children list holds it).
  TPropertyRecord* AddChild(const TPropertyRecord& record);
  // Appends a copy of every record of the list's records, in order.
  void AddChildren(const TNameValueList& list);
  // The child at a 0-based index with a reference for the caller; null when the index is
  // negative or not below the number of children.
  TRefPtr<TPropertyRecord> GetChild(int index) const;
  int GetChildCount() const { return m_children.GetCount(); }

  // Drops the own pairs and children, then copies the other's pairs and shares its children.
  void CopyFrom(const TPropertyRecord& other);

 private:
  // Follows the shape to the last pair's name.
  void Added() {
    if (m_shape != nullptr) m_shape = m_shape->Next(m_pairs.GetAt(m_pairs.GetCount() - 1).GetName());
  }

  TPtrArray<TNameValue> m_pairs;
  TPtrArray<TRefPtr<TPropertyRecord>> m_children;
  // The names of m_pairs in order; null when they are not tracked (see AddPairs).
  const TPropertyShape* m_shape = TPropertyShape::Root();
};

}  // namespace ov
