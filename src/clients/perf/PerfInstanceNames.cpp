#include "clients/perf/PerfInstanceNames.h"

namespace ov {

namespace {

std::string_view BeforeHash(std::string_view text) { return text.substr(0, text.find('#')); }

}  // namespace

int CountInstanceName(const TPtrArray<TString>& names, const TString& name) {
  int count = 0;
  for (int i = 0; i < names.GetCount(); ++i) {
    if (BeforeHash(names.GetAt(i).View()) == name.View()) ++count;
  }
  return count;
}

TUniqueInstanceNames::TUniqueInstanceNames(const TPtrArray<TString>& given) {
  for (int i = 0; i < given.GetCount(); ++i) Count(given.GetAt(i).Str());
}

void TUniqueInstanceNames::Count(const std::string& given) {
  ++m_counts[std::string(BeforeHash(given))];
}

TString TUniqueInstanceNames::Give(const TString& name) {
  // A name holding "#" never equals a text before a "#", so it never gets a suffix.
  const auto found = m_counts.find(name.Str());
  const int count = found == m_counts.end() ? 0 : found->second;
  TString unique = count == 0 ? name : TString::Formatted("%s#%d", name.CStr(), count);
  Count(unique.Str());
  return unique;
}

}  // namespace ov
