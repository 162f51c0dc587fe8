// TNameValueList: the result and parameter list of the page framework: single values as
// pairs (form parameters, header lines, scalar results) and table rows as records. Owns both.
// Look-ups scan from the front; the first match wins. One thread at a time.
#pragma once

#include "foundation/TNameValue.h"
#include "foundation/TPropertyRecordList.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TNameValueList {
 public:
  TNameValueList() = default;
  virtual ~TNameValueList() = default;

  void AddPair(const TString& name, const TString& value);
  void AddPair(const TString& name, int value);
  // The value of the first pair named exactly name; false (and *value unchanged) when none.
  bool GetValue(const char* name, TString* value) const;
  // GetValue with blanks, tabs and line ends removed from both ends of the value.
  bool GetTrimmedValue(const char* name, TString* value) const;
  // The n-th (0-based) pair named exactly name, or null (repeated form parameters).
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
  // The n-th (0-based) pair whose name contains text (case-sensitive), or null (submit
  // buttons whose names carry a suffix).
  const TNameValue* FindNthContaining(const char* text, int n) const;
  int GetPairCount() const { return m_pairs.GetCount(); }
  const TNameValue& GetPair(int index) const { return m_pairs.GetAt(index); }

  TPropertyRecordList& GetRecords() { return m_records; }
  const TPropertyRecordList& GetRecords() const { return m_records; }

  void RemoveAll();
  void RemoveAllRecords() { m_records.RemoveAll(); }

 private:
  TPtrArray<TNameValue> m_pairs;
  TPropertyRecordList m_records;
};

}  // namespace ov
