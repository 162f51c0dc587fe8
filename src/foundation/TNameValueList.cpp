#include "foundation/TNameValueList.h"

namespace ov {

void TNameValueList::AddPair(const TString& name, const TString& value) {
  m_pairs.Add(TNameValue(name, value));
}

void TNameValueList::AddPair(const TString& name, int value) {
  m_pairs.Add(TNameValue(name, value));
}

bool TNameValueList::GetValue(const char* name, TString* value) const {
  const TNameValue* pair = FindNth(name, 0);
  if (pair == nullptr) return false;
  *value = pair->GetValue();
  return true;
}

bool TNameValueList::GetTrimmedValue(const char* name, TString* value) const {
  if (!GetValue(name, value)) return false;
  value->Trim();
  return true;
}

const TNameValue* TNameValueList::FindNth(const char* name, int n) const {
  return TNameValue::FindNth(m_pairs, name, n);
}

const TNameValue* TNameValueList::FindNthContaining(const char* text, int n) const {
  if (text == nullptr || n < 0) return nullptr;
  for (int i = 0; i < m_pairs.GetCount(); ++i) {
    if (m_pairs.GetAt(i).GetName().Find(text) >= 0 && n-- == 0) return &m_pairs.GetAt(i);
  }
  return nullptr;
}

void TNameValueList::RemoveAll() {
  m_pairs.DeleteData();
  m_records.RemoveAll();
}

}  // namespace ov
