#include "foundation/TPropertyRecord.h"

#include <utility>

#include "foundation/TNameValueList.h"

namespace ov {

TPropertyRecord::TPropertyRecord(const TPropertyRecord& other) : TRefCounted() { CopyFrom(other); }

TPropertyRecord& TPropertyRecord::operator=(const TPropertyRecord& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

TPropertyRecord::TPropertyRecord(TPropertyRecord&& other) noexcept
    : TRefCounted(),
      m_pairs(std::move(other.m_pairs)),
      m_children(std::move(other.m_children)),
      m_shape(other.m_shape) {
  other.m_shape = TPropertyShape::Root();
}

TPropertyRecord& TPropertyRecord::operator=(TPropertyRecord&& other) noexcept {
  if (this != &other) {
    m_pairs = std::move(other.m_pairs);
    m_children = std::move(other.m_children);
    m_shape = other.m_shape;
    other.m_shape = TPropertyShape::Root();
  }
  return *this;
}

void TPropertyRecord::AddValue(TString name, TString value) {
  m_pairs.Add(TNameValue(std::move(name), std::move(value)));
  Added();
}

void TPropertyRecord::AddValue(TString name, int value) {
  m_pairs.Add(TNameValue(std::move(name), value));
  Added();
}

void TPropertyRecord::AddPairs(const TNameValueList& list) {
  for (int i = 0; i < list.GetPairCount(); ++i) m_pairs.Add(list.GetPair(i));
  if (list.GetPairCount() > 0) m_shape = nullptr;
}

bool TPropertyRecord::GetValue(const char* name, TString* value) const {
  const TNameValue* pair = FindNth(name, 0);
  *value = pair != nullptr ? pair->GetValue() : TString();
  return pair != nullptr;
}

const TNameValue* TPropertyRecord::FindNth(const char* name, int n) const {
  if (m_shape == nullptr || name == nullptr) return TNameValue::FindNth(m_pairs, name, n);
  const int index = m_shape->FindNth(name, n);
  return index >= 0 ? &m_pairs.GetAt(index) : nullptr;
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
  m_shape = other.m_shape;
}

}  // namespace ov
