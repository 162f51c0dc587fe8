#include "foundation/TNameValue.h"

#include <climits>
#include <utility>

namespace ov {

TNameValue::TNameValue(TString name, int value)
    : m_name(std::move(name)), m_value(TString::Decimal(value)) {}

int TNameValue::GetInt() const {
  const std::string_view text = m_value.View();
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long result = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    result = result * 10 + (text[i] - '0');
    // Form values come from outside: saturate instead of overflowing.
    if (result > static_cast<long long>(INT_MAX) + 1) result = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) result = -result;
  if (result > INT_MAX) result = INT_MAX;
  return static_cast<int>(result);
}

void TNameValue::SplitValue(TPtrArray<TString>* list, char separator) const {
  const std::string_view text = m_value.View();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      list->Add(TString(text.substr(start, i - start)));
      start = i + 1;
    }
  }
}

const TNameValue* TNameValue::FindNth(const TPtrArray<TNameValue>& pairs, const char* name, int n) {
  if (name == nullptr || n < 0) return nullptr;
  for (int i = 0; i < pairs.GetCount(); ++i) {
    if (pairs.GetAt(i).GetName() == name && n-- == 0) return &pairs.GetAt(i);
  }
  return nullptr;
}

}  // namespace ov
