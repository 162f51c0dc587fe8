#include "foundation/TPropertyRecord.h"

#include "foundation/TNameValueList.h"

namespace ov {

TPropertyRecord::TPropertyRecord(const TPropertyRecord& other) : TRefCounted() { CopyFrom(other); }

TPropertyRecord& TPropertyRecord::operator=(const TPropertyRecord& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

void TPropertyRecord::AddValue(const TString& name, const TString& value) {
  m_pairs.Add(TNameValue(name, value));
}

void TPropertyRecord::AddValue(const TString& name, int value) {
  m_pairs.Add(TNameValue(name, value));
}

void TPropertyRecord::AddPairs(const TNameValueList& list) {
  for (int i = 0; i < list.GetPairCount(); ++i) m_pairs.Add(list.GetPair(i));
}

bool TPropertyRecord::GetValue(const char* name, TString* value) const {
  const TNameValue* pair = FindNth(name, 0);
  *value = pair != nullptr ? pair->GetValue() : TString();
  return pair != nullptr;
}

const TNameValue* TPropertyRecord::FindNth(const char* name, int n) const {
  return TNameValue::FindNth(m_pairs, name, n);
}

TPropertyRecord* TPropertyRecord::AddChild(const TPropertyRecord& record) {
  TRefPtr<TPropertyRecord> child(new TPropertyRecord(record));
  m_children.Add(child);
  return child.Get();
}

void TPropertyRecord::AddChildren(const TNameValueList& list) {
  const TPropertyRecordList& records = list.GetRecords();
  for (int i = 0; i < records.GetCount(); ++i) AddChild(records.GetAt(i));
}

TRefPtr<TPropertyRecord> TPropertyRecord::GetChild(int index) const {
  if (index < 0 || index >= m_children.GetCount()) return nullptr;
  return m_children.GetAt(index);
}

void TPropertyRecord::CopyFrom(const TPropertyRecord& other) {
  if (this == &other) return;
  // Copy first: other may be one of our own children's descendants.
  TPtrArray<TNameValue> pairs(other.m_pairs);
  TPtrArray<TRefPtr<TPropertyRecord>> children(other.m_children);
  m_pairs = std::move(pairs);
  m_children = std::move(children);
}

}  // namespace ov
