// TNameValue: one named text value, the unit of the name-value data that page methods, data
// operations, request parameters and response headers exchange. Numbers are stored formatted
// with "%d". A plain value; one thread at a time.
#pragma once

#include <utility>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TNameValue {
 public:
  TNameValue() = default;
  // By value: a page fills thousands of pairs from temporaries, which are moved in.
  TNameValue(TString name, TString value) : m_name(std::move(name)), m_value(std::move(value)) {}
  TNameValue(TString name, int value);

  const TString& GetName() const { return m_name; }
  const TString& GetValue() const { return m_value; }
  void SetValue(const TString& value) { m_value = value; }

  // The value as a decimal integer: leading blanks, an optional sign, then digits up to the
  // first other character; 0 when there are none (and at most the int range).
  int GetInt() const;
  // Appends every part of the value that a separator ends, empty parts included; the text
  // after the last separator is not appended.
  void SplitValue(TPtrArray<TString>* list, char separator) const;

  // The n-th (0-based) pair of pairs named exactly name (case-sensitive), or null.
  static const TNameValue* FindNth(const TPtrArray<TNameValue>& pairs, const char* name, int n);

 private:
  TString m_name;
  TString m_value;
};

}  // namespace ov
